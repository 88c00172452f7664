#pragma once

// The member and the account that an answer names, as the bill and the
// count-card answers carry them; loose in the layer so that every area of
// it may use them.

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/admin.h"
#include "model/member.h"

namespace tellam::service {

struct BillMemberResponse {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;
    std::string WechatID;

    // Zero and empty for a member that is not loaded.
    static BillMemberResponse Of(const model::Member& m) {
        if (m.ID == 0) return {};
        return {m.ID, m.Nickname, m.Phone, m.WechatID};
    }

    static constexpr auto Schema() {
        using R = BillMemberResponse;
        namespace v = infra::validator;
        return v::Record<R>("BillMemberResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"),
                            v::Field("WechatID", &R::WechatID, "wechatId"));
    }
};

struct BillAdminResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;

    static BillAdminResponse Of(const model::Admin& a) { return {a.ID, a.Username, a.Nickname}; }

    static constexpr auto Schema() {
        using R = BillAdminResponse;
        namespace v = infra::validator;
        return v::Record<R>("BillAdminResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

}  // namespace tellam::service
