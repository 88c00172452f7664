#pragma once

// The shape of a recharge pack as the pages read it, declared once: in the
// pack list and inside every recharge that used a pack. Kept beside the
// recharge's shape so that the recharge message can read both without
// depending on a bound service.

#include <chrono>
#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/recharge_pack.h"

namespace tellam::controller {

struct RechargePackResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    int64_t RechargeAmt = 0;  // fen
    int64_t GiftAmt = 0;      // fen
    int64_t Sort = 0;
    bool Enabled = true;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    static RechargePackResponse Of(const model::RechargePack& p) {
        return {p.ID,     p.CreatedAt, p.UpdatedAt, p.Name,       p.RechargeAmt, p.GiftAmt,
                p.Sort,   p.Enabled,   p.Remark,    p.NamePinyin, p.NameInitial};
    }

    static constexpr auto Schema() {
        using R = RechargePackResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargePackResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"), v::Field("GiftAmt", &R::GiftAmt, "giftAmt"),
            v::Field("Sort", &R::Sort, "sort"), v::Field("Enabled", &R::Enabled, "enabled"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("NamePinyin", &R::NamePinyin, "namePinyin"),
            v::Field("NameInitial", &R::NameInitial, "nameInitial"));
    }
};

}  // namespace tellam::controller
