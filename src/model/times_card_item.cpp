/*
 * Stores which consume items a card covers, one item to a row, and converts the rows to and from
 * JSON by the same column layout.
 */
#include "model/times_card_item.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TimesCardItem>;

const RecordLayout<TimesCardItem>& TimesCardItem::Layout() {
    static const RecordLayout<TimesCardItem> layout = [] {
        RecordLayout<TimesCardItem> s("times_card_items");
        // item_name is a copy of the item's name, so the row keeps the wording it was written with
        // even if the item is renamed later.
        s.Id(&TimesCardItem::ID)
            .CreatedAt(&TimesCardItem::CreatedAt)
            .Col(&TimesCardItem::TimesCardID, "times_card_id", Uint64().NotNull().Comment("计次卡ID"))
            .Indexed()
            .Col(&TimesCardItem::ConsumeItemID, "consume_item_id", Uint64().NotNull().Comment("消费项目ID"))
            .Indexed()
            .Col(&TimesCardItem::ItemName, "item_name", Varchar(100).NotNull().Comment("项目名称快照"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TimesCardItem& r) { j = TimesCardItem::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TimesCardItem& r) { TimesCardItem::Layout().FromJson(j, r); }

}  // namespace tellam::model
