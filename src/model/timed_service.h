#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include <vector>

#include "model/enums.h"
#include "model/member.h"
#include "model/record_layout.h"
#include "model/timed_billing.h"
#include "model/timed_service_interval.h"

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

    // Relations, filled by the readers that say so: a member that is not
    // loaded (or was deleted) keeps id 0.
    model::Member Member;
    std::vector<model::TimedServiceInterval> Intervals;

    // The name a bill line and a receipt show: the name snapshot, or
    // TimedServiceName of the id for a service started without one.
    std::string DisplayName() const;
    // The parameters copied onto the service when it was started.
    TimedBillingParams BillingParams() const;
    // The seconds to price at `now`: the frozen FinalSeconds once ended; the
    // closed intervals' seconds, plus the open interval's up to `now` while
    // running (an open interval that starts after `now` adds nothing); never
    // below 0 before the end.
    int64_t EffectiveSeconds(TimePoint now) const;
    // Running or paused.
    bool IsActive() const;

    static const RecordLayout<TimedService>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TimedService& r);
void from_json(const nlohmann::json& j, TimedService& r);

}  // namespace tellam::model
