/*
 * Defines a reusable set of prices for timed services, plus the table layout and JSON conversions
 * that go with it.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"
#include "model/timed_billing.h"

namespace tellam::model {

// 计时服务的计费模板。删除标记属于名称唯一索引。
struct TimedServiceTemplate {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    std::string Name;
    int64_t InitialMinutes = 0;
    // Money is in fen. This is a flat amount, while OvertimePrice is a rate per hour, so 6000
    // there means 60 yuan an hour whatever UnitMinutes holds.
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    // 0 when the template names no default table.
    uint64_t DefaultTableID = 0;
    std::string Remark;
    int64_t Sort = 0;

    // The five billing values, as a service opened from the template gets them.
    TimedBillingParams BillingParams() const;

    static const RecordLayout<TimedServiceTemplate>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimedServiceTemplate& r);
void from_json(const nlohmann::json& j, TimedServiceTemplate& r);

}  // namespace tellam::model
