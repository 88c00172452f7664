/*
 * Maps a bill line to the `bill_items` table through one shared layout. The layout is built on the
 * first call of Layout() and then reused, and both the SQL table in the header and the JSON
 * conversions here go through it. A column added or renamed here therefore changes storage and
 * JSON together.
 */
#include "model/bill_item.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

// Instantiates every member of the layout for this type in this unit, where the codec header is
// included.
template class RecordLayout<BillItem>;

const RecordLayout<BillItem>& BillItem::Layout() {
    // The local static is initialised once, even when several threads make the first call
    // together.
    static const RecordLayout<BillItem> layout = [] {
        RecordLayout<BillItem> s("bill_items");
        // `bill_id` is indexed because a bill's lines are found by it. The table maps neither an
        // update time nor a deletion mark.
        s.Id(&BillItem::ID)
            .CreatedAt(&BillItem::CreatedAt)
            .Col(&BillItem::BillID, "bill_id", Uint64().NotNull().Comment("账单ID"))
            .Indexed()
            .Col(&BillItem::ConsumeItemID, "consume_item_id",
                 Uint64().NotNull().Default("0").Comment("消费项目ID，0=历史账单(按名称回退)"))
            .Col(&BillItem::ItemName, "item_name", Varchar(100).NotNull().Comment("项目名称"))
            .Col(&BillItem::UnitPrice, "unit_price", Int64().NotNull().Comment("项目单价(分)"))
            .Col(&BillItem::PriceType, "price_type", Varchar(20).NotNull().Comment("价格类型"))
            .Col(&BillItem::Quantity, "quantity", Int64().NotNull().Default("1").Comment("数量"))
            .Col(&BillItem::GiftTimes, "gift_times",
                 Int64().NotNull().Default("0").Comment("本次赠送抵扣次数"))
            .Col(&BillItem::SourceType, "source_type",
                 Varchar(20).NotNull().DefaultText("").Comment("来源类型，空=普通消费项目"))
            .Col(&BillItem::SourceID, "source_id",
                 Uint64().NotNull().Default("0").Comment("来源记录ID，0=无来源"))
            .Col(&BillItem::SourceDesc, "source_desc",
                 Varchar(255).NotNull().DefaultText("").Comment("来源说明快照"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const BillItem& r) { j = BillItem::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, BillItem& r) { BillItem::Layout().FromJson(j, r); }

}  // namespace tellam::model
