#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 一次按时计费的服务。计费参数开通时抄自模板或表单，之后不随模板变化。作废标记即删除标记。
struct TimedService {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    uint64_t DeletedAt = 0;
    uint64_t MemberID = 0;
    uint64_t TemplateID = 0;
    std::string ServiceName;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    int64_t BillingVersion = 1;
    uint64_t TableID = 0;
    std::string TableName;
    model::TimedServiceStatus Status;
    int64_t AccumulatedSeconds = 0;
    std::optional<TimePoint> ActiveStartedAt;
    std::optional<TimePoint> EndedAt;
    int64_t FinalSeconds = 0;
    int64_t FinalAmount = 0;
    model::TimedSettleStatus SettleStatus;
    uint64_t BillID = 0;
    int64_t SettleAmount = 0;
    uint64_t AdminID = 0;
    std::string VoidRemark;
    uint64_t VoidAdminID = 0;

    // The name a bill line and a receipt show: the name snapshot, or
    // "计时服务 #<id>" for a service started without one.
    std::string DisplayName() const;

    static const RecordLayout<TimedService>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimedService& r);
void from_json(const nlohmann::json& j, TimedService& r);

}  // namespace tellam::model
