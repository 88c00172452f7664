/*
 * Describes the times_card_template_items table, one row per consume item of a count-card
 * template. The layout is built once, on first use, and the JSON conversions below read and write
 * the record through it.
 */
#include "model/times_card_template_item.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimesCardTemplateItem>;

const RecordLayout<TimesCardTemplateItem>& TimesCardTemplateItem::Layout() {
    static const RecordLayout<TimesCardTemplateItem> layout = [] {
        RecordLayout<TimesCardTemplateItem> s("times_card_template_items");
        // Both id columns are indexed separately, and no unique index covers the pair, so the
        // table itself accepts the same item twice under one template.
        s.Id(&TimesCardTemplateItem::ID)
            .CreatedAt(&TimesCardTemplateItem::CreatedAt)
            .Col(&TimesCardTemplateItem::TemplateID, "template_id", Uint64().NotNull().Comment("模板ID"))
            .Indexed()
            .Col(&TimesCardTemplateItem::ConsumeItemID, "consume_item_id",
                 Uint64().NotNull().Comment("消费项目ID"))
            .Indexed()
            .Col(&TimesCardTemplateItem::ItemName, "item_name",
                 Varchar(100).NotNull().Comment("项目名称快照"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TimesCardTemplateItem& r) {
    j = TimesCardTemplateItem::Layout().ToJson(r);
}
void from_json(const nlohmann::json& j, TimesCardTemplateItem& r) {
    TimesCardTemplateItem::Layout().FromJson(j, r);
}

}  // namespace tellam::model
