/*
 * Binds the count-card template record to the times_card_templates table. One layout pairs each
 * stored member with its column and constraints, is built on the first call of Layout() and shared
 * after that; Table() and both JSON conversions go through it. Items has no entry in the layout.
 */
#include "model/times_card_template.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Emits the layout's members for this record here, which needs their definitions in sight, so the
// codec header has to be included above.
template class RecordLayout<TimesCardTemplate>;

const RecordLayout<TimesCardTemplate>& TimesCardTemplate::Layout() {
    static const RecordLayout<TimesCardTemplate> layout = [] {
        RecordLayout<TimesCardTemplate> s("times_card_templates");
        // A live row holds 0 in deleted_at, not NULL, because a unique index treats NULLs as
        // distinct and would let two live templates share a name. A row deleted at 1700000000 no
        // longer blocks its name for a live one.
        s.Id(&TimesCardTemplate::ID)
            .CreatedAt(&TimesCardTemplate::CreatedAt)
            .UpdatedAt(&TimesCardTemplate::UpdatedAt)
            .DeletedAt(&TimesCardTemplate::DeletedAt, "删除标记(unix秒,0=未删除)")
            .Col(&TimesCardTemplate::Name, "name", Varchar(50).NotNull().Comment("模板名称"))
            .Col(&TimesCardTemplate::Duration, "duration", Varchar(20).NotNull().Comment("有效期档位"))
            .Col(&TimesCardTemplate::CustomDays, "custom_days",
                 Int64().NotNull().Default("0").Comment("自定义天数(仅 duration=custom 有效)"))
            .Col(&TimesCardTemplate::TotalTimes, "total_times", Int64().NotNull().Comment("总次数上限"))
            .Col(&TimesCardTemplate::DailyLimit, "daily_limit",
                 Int64().NotNull().Default("0").Comment("每日次数上限，0=不限"))
            .Col(&TimesCardTemplate::OpenAmount, "open_amount",
                 Int64().NotNull().Default("0").Comment("开卡金额(分)"))
            .Col(&TimesCardTemplate::DefaultRemark, "default_remark",
                 Varchar(255).Comment("默认备注(开卡页预填，可编辑)"))
            .Col(&TimesCardTemplate::AllItems, "all_items",
                 Flag().NotNull().Default("0").Comment("是否全部项目可用"))
            .Col(&TimesCardTemplate::Enabled, "enabled", Flag().Default("1").Comment("是否启用"))
            .Col(&TimesCardTemplate::Sort, "sort", Int64().Default("0").Comment("排序号"))
            .Unique("udx_times_card_template_name", {"deleted_at", "name"});
        return s;
    }();
    return layout;
}

// nlohmann::json finds these two by argument-dependent lookup, so they have to stay in the
// record's own namespace.
void to_json(nlohmann::json& j, const TimesCardTemplate& r) { j = TimesCardTemplate::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TimesCardTemplate& r) { TimesCardTemplate::Layout().FromJson(j, r); }

}  // namespace tellam::model
