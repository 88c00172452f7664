/*
 * Maps the running bill count to its table and to JSON through one layout built on first use.
 */
#include "model/bill_total.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<BillTotal>;

const RecordLayout<BillTotal>& BillTotal::Layout() {
    static const RecordLayout<BillTotal> layout = [] {
        RecordLayout<BillTotal> s("bill_totals");
        // Both figures default to 0, which agree with each other: nothing counted, up to no bill.
        // They must change together, since the count has a meaning only for its own bill id.
        s.Id(&BillTotal::ID)
            .CreatedAt(&BillTotal::CreatedAt)
            .Col(&BillTotal::ThroughBillID, "through_bill_id",
                 Uint64().NotNull().Default("0").Comment("已清点到的账单ID(含)"))
            .Col(&BillTotal::BillCount, "bill_count",
                 Int64().NotNull().Default("0").Comment("截至该账单的账单行数(含已删除)"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const BillTotal& r) { j = BillTotal::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, BillTotal& r) { BillTotal::Layout().FromJson(j, r); }

}  // namespace tellam::model
