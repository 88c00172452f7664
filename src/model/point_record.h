/*
 * Holds one change of a member's points with the totals before and after it, and declares its
 * table layout and JSON conversion.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 会员积分的一次变动。
struct PointRecord {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    // Empty while the row is live.
    std::optional<TimePoint> DeletedAt;
    uint64_t MemberID = 0;
    model::PointType Type;
    int64_t Delta = 0;
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;
    std::string Rule;
    int64_t BaseAmount = 0;
    // Optional, so a change without a recharge is told apart by null rather than by id 0.
    std::optional<uint64_t> RechargeID;
    std::string Reason;
    uint64_t AdminID = 0;

    static const RecordLayout<PointRecord>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const PointRecord& r);
void from_json(const nlohmann::json& j, PointRecord& r);

}  // namespace tellam::model
