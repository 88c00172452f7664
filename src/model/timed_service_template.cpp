/*
 * Ties a billing template to the timed_service_templates table and hands its prices on. Layout()
 * builds the column list once and both JSON conversions go through it, so a column changed there
 * affects them too. BillingParams() gathers the five billing values into one struct.
 */
#include "model/timed_service_template.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimedServiceTemplate>;

const RecordLayout<TimedServiceTemplate>& TimedServiceTemplate::Layout() {
    static const RecordLayout<TimedServiceTemplate> layout = [] {
        RecordLayout<TimedServiceTemplate> s("timed_service_templates");
        // unit_minutes has no default, unlike the other billing columns, so an insert has to
        // supply it. The floor default of billing_rule belongs to the database and applies just
        // when an insert leaves the column out.
        s.Id(&TimedServiceTemplate::ID)
            .CreatedAt(&TimedServiceTemplate::CreatedAt)
            .UpdatedAt(&TimedServiceTemplate::UpdatedAt)
            .DeletedAt(&TimedServiceTemplate::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&TimedServiceTemplate::Name, "name", Varchar(50).NotNull().Comment("模板名称"))
            .Col(&TimedServiceTemplate::InitialMinutes, "initial_minutes",
                 Int64().NotNull().Default("0").Comment("初始时段(分钟)"))
            .Col(&TimedServiceTemplate::InitialFee, "initial_fee",
                 Int64().NotNull().Default("0").Comment("初始费用(分)"))
            .Col(&TimedServiceTemplate::UnitMinutes, "unit_minutes",
                 Int64().NotNull().Comment("最小计费单位(分钟)"))
            .Col(&TimedServiceTemplate::OvertimePrice, "overtime_price",
                 Int64().NotNull().Default("0").Comment("超时单价(分/小时)"))
            .Col(&TimedServiceTemplate::BillingRule, "billing_rule",
                 Varchar(10).NotNull().DefaultText("floor").Comment("计费临界规则"))
            .Col(&TimedServiceTemplate::DefaultTableID, "default_table_id",
                 Uint64().NotNull().Default("0").Comment("默认桌台ID，0=无"))
            .Indexed()
            .Col(&TimedServiceTemplate::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&TimedServiceTemplate::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Unique("udx_timed_service_template_name", {"deleted_at", "name"});
        return s;
    }();
    return layout;
}

TimedBillingParams TimedServiceTemplate::BillingParams() const {
    // Filled by position, so the order must follow the fields of TimedBillingParams; the first
    // four values are all int64_t, and a swapped pair would still compile.
    return {InitialMinutes, InitialFee, UnitMinutes, OvertimePrice, BillingRule};
}

void to_json(nlohmann::json& j, const TimedServiceTemplate& r) {
    j = TimedServiceTemplate::Layout().ToJson(r);
}
void from_json(const nlohmann::json& j, TimedServiceTemplate& r) {
    TimedServiceTemplate::Layout().FromJson(j, r);
}

}  // namespace tellam::model
