/*
 * Maps a timed service to its table row and derives from it what pricing needs. EffectiveSeconds()
 * reduces the status, the closed intervals and the open interval to one count, and BillingParams()
 * gathers the terms copied onto the row; together they are the two arguments of
 * ComputeTimedBilling(). Until the service ends, the count is worked out from the row and the time
 * passed in; after that FinalSeconds alone decides.
 */
#include "model/timed_service.h"

#include "model/record_layout_codec.h"

#include <limits>

namespace tellam::model {

template class RecordLayout<TimedService>;

const RecordLayout<TimedService>& TimedService::Layout() {
    static const RecordLayout<TimedService> layout = [] {
        RecordLayout<TimedService> s("timed_services");
        // MemberID has no Indexed() of its own, but the two-column index at the end starts with
        // member_id. That index names its columns by their SQL text, so renaming one means
        // changing it in both places. The unit_minutes column is NOT NULL without a default,
        // unlike the other billing terms, so an insert has to supply it.
        s.Id(&TimedService::ID)
            .CreatedAt(&TimedService::CreatedAt)
            .UpdatedAt(&TimedService::UpdatedAt)
            .DeletedAt(&TimedService::DeletedAt, "作废标记(unix秒,0=未作废)")
            .Indexed()
            .Col(&TimedService::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Col(&TimedService::TemplateID, "template_id",
                 Uint64().NotNull().Default("0").Comment("来源模板ID，0=直接开通"))
            .Col(&TimedService::ServiceName, "service_name",
                 Varchar(100).NotNull().DefaultText("").Comment("服务名称快照"))
            .Col(&TimedService::InitialMinutes, "initial_minutes",
                 Int64().NotNull().Default("0").Comment("初始时段(分钟)"))
            .Col(&TimedService::InitialFee, "initial_fee",
                 Int64().NotNull().Default("0").Comment("初始费用(分)"))
            .Col(&TimedService::UnitMinutes, "unit_minutes", Int64().NotNull().Comment("最小计费单位(分钟)"))
            .Col(&TimedService::OvertimePrice, "overtime_price",
                 Int64().NotNull().Default("0").Comment("超时单价(分/小时)"))
            .Col(&TimedService::BillingRule, "billing_rule",
                 Varchar(10).NotNull().DefaultText("floor").Comment("计费临界规则"))
            .Col(&TimedService::BillingVersion, "billing_version",
                 Int64().NotNull().Default("1").Comment("计费算法版本"))
            .Col(&TimedService::TableID, "table_id",
                 Uint64().NotNull().Default("0").Comment("桌台ID，0=未分配"))
            .Indexed()
            .Col(&TimedService::TableName, "table_name",
                 Varchar(50).NotNull().DefaultText("").Comment("桌台名称快照"))
            .Col(&TimedService::Status, "status",
                 Varchar(20).NotNull().DefaultText("running").Comment("服务状态"))
            .Indexed()
            .Col(&TimedService::AccumulatedSeconds, "accumulated_seconds",
                 Int64().NotNull().Default("0").Comment("已关闭区间累计秒数(缓存，不含开放区间)"))
            .Col(&TimedService::ActiveStartedAt, "active_started_at",
                 Time().Comment("当前开放区间起点，NULL=未计时"))
            .Indexed()
            .Col(&TimedService::EndedAt, "ended_at", Time().Comment("结束时间"))
            .Indexed()
            .Col(&TimedService::FinalSeconds, "final_seconds",
                 Int64().NotNull().Default("0").Comment("结束时冻结的有效秒数"))
            .Col(&TimedService::FinalAmount, "final_amount",
                 Int64().NotNull().Default("0").Comment("结束时冻结的最终费用(分)"))
            .Col(&TimedService::SettleStatus, "settle_status",
                 Varchar(20).NotNull().DefaultText("unsettled").Comment("结算状态"))
            .Col(&TimedService::BillID, "bill_id",
                 Uint64().NotNull().Default("0").Comment("关联账单ID，0=未结算"))
            .Indexed()
            .Col(&TimedService::SettleAmount, "settle_amount",
                 Int64().NotNull().Default("0").Comment("实际结算金额(分)"))
            .Col(&TimedService::AdminID, "admin_id", Uint64().NotNull().Comment("开通操作员ID"))
            .Indexed()
            .Col(&TimedService::VoidRemark, "void_remark", Varchar(255).Comment("作废原因"))
            .Col(&TimedService::VoidAdminID, "void_admin_id", Uint64().Comment("作废操作员ID"))
            .Indexed()
            .Index("idx_timed_service_member_settle", {"member_id", "settle_status"});
        return s;
    }();
    return layout;
}

std::string TimedService::DisplayName() const {
    if (!ServiceName.empty()) return ServiceName;
    return TimedServiceName(ID);
}

// The aggregate is filled by position, in the order TimedBillingParams declares its fields. Four
// of the five are int64_t, so swapping two would still compile and would misprice the service.
TimedBillingParams TimedService::BillingParams() const {
    return {InitialMinutes, InitialFee, UnitMinutes, OvertimePrice, BillingRule};
}

// The caller passes the time in, so one instant can serve several services and tests can fix it.
// For a running service with 100 accumulated seconds and an interval opened 1.6 s before now, the
// result is 101.
int64_t TimedService::EffectiveSeconds(TimePoint now) const {
    if (Status == TimedServiceStatus::kEnded) return FinalSeconds;
    int64_t seconds = AccumulatedSeconds;
    if (Status == TimedServiceStatus::kRunning && ActiveStartedAt) {
        // A row edited by hand may hold anything: saturate rather than wrap,
        // so that the price of such a service is out of range, not small.
        if (__builtin_add_overflow(seconds, IntervalSeconds(*ActiveStartedAt, now), &seconds)) {
            // The builtin has already stored the wrapped sum in seconds, so it must be overwritten
            // here.
            seconds = std::numeric_limits<int64_t>::max();
        }
    }
    // ComputeTimedBilling() refuses negative seconds, so a negative sum is raised to 0 first.
    return seconds < 0 ? 0 : seconds;
}

// Names the two open states instead of testing for "not ended", so an unknown status counts as
// inactive.
bool TimedService::IsActive() const {
    return Status == TimedServiceStatus::kRunning || Status == TimedServiceStatus::kPaused;
}

void to_json(nlohmann::json& j, const TimedService& r) { j = TimedService::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TimedService& r) { TimedService::Layout().FromJson(j, r); }

}  // namespace tellam::model
