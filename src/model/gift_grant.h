#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 随充值赠送的一批消费项目免费次数。剩余次数不存储，由抵扣记录算出。
struct GiftGrant {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t RechargeID = 0;
    uint64_t MemberID = 0;
    uint64_t ConsumeItemID = 0;
    std::string ItemName;
    int64_t TotalTimes = 0;
    std::optional<TimePoint> ExpireDate;
    model::GiftGrantStatus Status;
    std::optional<TimePoint> CanceledAt;
    uint64_t CancelAdminID = 0;
    uint64_t AdminID = 0;

    // Worked out by every read of the grants, never stored: uses spent by
    // bills neither cancelled nor deleted, uses left, whether the item can
    // still be sold, and whether the grant has run out of date.
    int64_t UsedTimes = 0;
    int64_t RemainingTimes = 0;
    bool ItemAvailable = false;
    bool Expired = false;

    // Whether `today` (a local midnight) lies after the last usable day; a
    // grant is still usable on its expiry day.
    bool ExpiredOn(TimePoint today) const { return ExpireDate && today > *ExpireDate; }
    // RemainingTimes from TotalTimes and UsedTimes, never below 0; a voided
    // grant has nothing left.
    void ComputeRemaining();

    static const RecordLayout<GiftGrant>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const GiftGrant& r);
void from_json(const nlohmann::json& j, GiftGrant& r);

}  // namespace tellam::model
