#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "infra/validator/schema.h"
#include "model/record_layout.h"

namespace tellam::model {

// 充值套餐：付一笔金额，另得赠送金额。
struct RechargePack {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    bool Enabled = true;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    // The pack as the pages read it, in the pack list and inside every
    // recharge that used it; a live pack's deletion mark is no news to them.
    static constexpr auto Schema() {
        using R = RechargePack;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargePackResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"), v::Field("GiftAmt", &R::GiftAmt, "giftAmt"),
            v::Field("Sort", &R::Sort, "sort"), v::Field("Enabled", &R::Enabled, "enabled"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("NamePinyin", &R::NamePinyin, "namePinyin"),
            v::Field("NameInitial", &R::NameInitial, "nameInitial"));
    }

    static const RecordLayout<RechargePack>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

}  // namespace tellam::model
