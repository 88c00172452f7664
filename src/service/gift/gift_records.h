#pragma once

// The answers of the bound service "Gift", declared once: the gift service
// returns them. The grant shape is also the one of the grants in recharge
// results and details. A recharge's gift lines come as GiftItemInput.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/gift_grant.h"

namespace tellam::service {

struct GiftGrantResponse {
    uint64_t GrantID = 0;
    uint64_t RechargeID = 0;
    uint64_t ItemID = 0;
    std::string ItemName;
    int64_t TotalTimes = 0;
    int64_t UsedTimes = 0;
    int64_t RemainingTimes = 0;
    bool ItemAvailable = false;
    std::optional<std::chrono::system_clock::time_point> ExpireDate;  // local midnight of the last day; null: permanent
    bool Expired = false;
    model::GiftGrantStatus Status;
    std::chrono::system_clock::time_point CreatedAt{};

    static GiftGrantResponse Of(const model::GiftGrant& g) {
        return {.GrantID = g.ID,
                .RechargeID = g.RechargeID,
                .ItemID = g.ConsumeItemID,
                .ItemName = g.ItemName,
                .TotalTimes = g.TotalTimes,
                .UsedTimes = g.UsedTimes,
                .RemainingTimes = g.RemainingTimes,
                .ItemAvailable = g.ItemAvailable,
                .ExpireDate = g.ExpireDate,
                .Expired = g.Expired,
                .Status = g.Status,
                .CreatedAt = g.CreatedAt};
    }

    static constexpr auto Schema() {
        using R = GiftGrantResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "GiftGrantResponse", v::Field("GrantID", &R::GrantID, "grantId"),
            v::Field("RechargeID", &R::RechargeID, "rechargeId"), v::Field("ItemID", &R::ItemID, "itemId"),
            v::Field("ItemName", &R::ItemName, "itemName"), v::Field("TotalTimes", &R::TotalTimes, "totalTimes"),
            v::Field("UsedTimes", &R::UsedTimes, "usedTimes"),
            v::Field("RemainingTimes", &R::RemainingTimes, "remainingTimes"),
            v::Field("ItemAvailable", &R::ItemAvailable, "itemAvailable"),
            v::Field("ExpireDate", &R::ExpireDate, "expireDate"), v::Field("Expired", &R::Expired, "expired"),
            v::Field("Status", &R::Status, "status"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"));
    }
};

// The member's usable grants, first expiry first out; empty when the gift
// feature is off or for a walk-in customer.
struct GiftAvailableResponse {
    std::vector<GiftGrantResponse> Items;

    static constexpr auto Schema() {
        using R = GiftAvailableResponse;
        namespace v = infra::validator;
        return v::Record<R>("GiftAvailableResponse", v::Field("Items", &R::Items, "items"));
    }
};

// A gift line of a recharge: some uses of a service item, until a day.
struct GiftItemInput {
    uint64_t ItemID = 0;
    int64_t Times = 0;
    std::string ExpireDate;  // "YYYY-MM-DD", the last usable day; empty: permanent

    static constexpr auto Schema() {
        using R = GiftItemInput;
        namespace v = infra::validator;
        return v::Record<R>("RechargeGiftItemInput", v::Field("ItemID", &R::ItemID, "itemId", "required", "赠送项目"),
                            v::Field("Times", &R::Times, "times", "required,min=1,max=999", "赠送次数"),
                            v::Field("ExpireDate", &R::ExpireDate, "expireDate", "omitempty,datetime=YYYY-MM-DD",
                                     "赠送到期日"));
    }
};

}  // namespace tellam::service
