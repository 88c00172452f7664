/*
 * Maps the table that links gift grants to the bill lines they paid for. As with the other
 * records, one layout built on first use serves both SQL and JSON.
 */
#include "model/bill_item_gift.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<BillItemGift>;

const RecordLayout<BillItemGift>& BillItemGift::Layout() {
    static const RecordLayout<BillItemGift> layout = [] {
        RecordLayout<BillItemGift> s("bill_item_gifts");
        s.Id(&BillItemGift::ID)
            .CreatedAt(&BillItemGift::CreatedAt)
            .Col(&BillItemGift::BillID, "bill_id", Uint64().NotNull().Comment("账单ID"))
            .Indexed()
            .Col(&BillItemGift::BillItemID, "bill_item_id", Uint64().NotNull().Comment("账单项ID"))
            .Indexed()
            .Col(&BillItemGift::GiftGrantID, "gift_grant_id", Uint64().NotNull().Comment("赠送批次ID"))
            .Indexed()
            .Col(&BillItemGift::Times, "times", Int64().NotNull().Comment("抵扣次数"))
            .Unique("udx_bill_item_gift", {"bill_item_id", "gift_grant_id"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const BillItemGift& r) { j = BillItemGift::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, BillItemGift& r) { BillItemGift::Layout().FromJson(j, r); }

}  // namespace tellam::model
