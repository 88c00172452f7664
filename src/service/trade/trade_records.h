#pragma once

// The trade answers that other areas' answers carry too.

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::service {

// The member of a money movement as its lists show it; id 0 and empty
// texts for a walk-in customer.
struct TradeMemberResponse {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;

    static constexpr auto Schema() {
        using R = TradeMemberResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeMemberResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"));
    }
};

}  // namespace tellam::service
