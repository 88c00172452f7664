/*
 * Maps held orders to the pending_orders table and to JSON. Layout() builds one shared description
 * of the columns, and to_json and from_json leave the whole conversion to it. The item lines and
 * the timed service ids pass through two codecs that store each list as JSON text but show it in
 * JSON as a real array; the other fields are ordinary columns. Both ways of reading a list end in
 * ListOf, which turns anything that is not an array into an empty list.
 */
#include "model/pending_order.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

namespace {

using platform::sql::Value;

// Shared by the row path, through ParseList, and the JSON path, so a list follows the same rules
// from either source.
template <class T>
std::vector<T> ListOf(const nlohmann::json& j) {
    std::vector<T> out;
    if (!j.is_array()) return out;
    for (const auto& e : j) {
        // Ids that are not integers are skipped one by one: [3, "x", 5] reads as 3 and 5.
        if constexpr (std::is_same_v<T, uint64_t>) {
            if (e.is_number_integer()) out.push_back(e.get<uint64_t>());
        } else {
            // Item lines are not skipped: from_json of PendingOrderItem takes any element, so a
            // malformed one becomes a line of zero fields and the count stays the same.
            out.push_back(e.get<T>());
        }
    }
    return out;
}

// A stored list that does not parse reads as empty rather than failing the
// whole read of the order; the stored text itself stays untouched.
template <class T>
std::vector<T> ParseList(const Value& v) {
    if (v.IsNull()) return {};
    // The false turns parse exceptions off; broken text then yields a discarded value, which is no
    // array, so ListOf returns an empty list.
    return ListOf<T>(nlohmann::json::parse(v.AsText(), nullptr, false));
}

// The four functions fill CustomCodec by position, so they must keep its order: to SQL, from SQL,
// to JSON, from JSON.
CustomCodec<PendingOrder> ItemsCodec() {
    return {
        // An order without item lines holds an empty array, never NULL.
        [](const PendingOrder& r) { return Value(nlohmann::json(r.Items).dump()); },
        [](PendingOrder& r, const Value& v) { r.Items = ParseList<PendingOrderItem>(v); },
        [](const PendingOrder& r) { return nlohmann::json(r.Items); },
        [](PendingOrder& r, const nlohmann::json& j) { r.Items = ListOf<PendingOrderItem>(j); },
    };
}

// NULL and "[]" both read back as an empty list, so storing NULL loses nothing. In JSON an empty
// list is still an array, not null.
CustomCodec<PendingOrder> TimedServiceIDsCodec() {
    return {
        // NULL when the order settles no timed service.
        [](const PendingOrder& r) {
            return r.TimedServiceIDs.empty() ? Value() : Value(nlohmann::json(r.TimedServiceIDs).dump());
        },
        [](PendingOrder& r, const Value& v) { r.TimedServiceIDs = ParseList<uint64_t>(v); },
        [](const PendingOrder& r) { return nlohmann::json(r.TimedServiceIDs); },
        [](PendingOrder& r, const nlohmann::json& j) { r.TimedServiceIDs = ListOf<uint64_t>(j); },
    };
}

}  // namespace

template class RecordLayout<PendingOrder>;

const RecordLayout<PendingOrder>& PendingOrder::Layout() {
    static const RecordLayout<PendingOrder> layout = [] {
        RecordLayout<PendingOrder> s("pending_orders");
        // Indexed() applies to the column added just before it, so it must directly follow its
        // Col: here it names idx_pending_orders_status. Without a DeletedAt the layout has no soft
        // delete, and LiveCondition() is empty.
        s.Id(&PendingOrder::ID)
            .CreatedAt(&PendingOrder::CreatedAt)
            .UpdatedAt(&PendingOrder::UpdatedAt)
            .Col(&PendingOrder::Status, "status",
                 Varchar(20).NotNull().DefaultText("pending").Comment("状态"))
            .Indexed()
            .Col(&PendingOrder::MemberID, "member_id",
                 Uint64().NotNull().Default("0").Comment("会员ID，0=散客"))
            .Indexed()
            .Col(&PendingOrder::MemberName, "member_name",
                 Varchar(100).NotNull().DefaultText("").Comment("会员昵称快照"))
            .Col(&PendingOrder::Mode, "mode",
                 Varchar(20).NotNull().DefaultText("items").Comment("计价模式 items/amount"))
            .Col(&PendingOrder::TotalAmount, "total_amount",
                 Int64().NotNull().Default("0").Comment("手输金额(分)，仅amount模式"))
            .Col(&PendingOrder::ReductionAmt, "reduction_amt",
                 Int64().NotNull().Default("0").Comment("减免金额(分)"))
            .Col(&PendingOrder::RoundingType, "rounding_type",
                 Varchar(20).NotNull().DefaultText("fen").Comment("抹零类型"))
            .Col(&PendingOrder::EstimatedAmount, "estimated_amount",
                 Int64().NotNull().Default("0").Comment("保存时预计应收(分)，仅展示"))
            .Custom("items", Text().Comment("项目快照JSON"), ItemsCodec())
            .Custom("timed_service_ids", Text().Comment("计时服务ID JSON"), TimedServiceIDsCodec())
            .Col(&PendingOrder::AdminID, "admin_id", Uint64().NotNull().Default("0").Comment("挂单操作员ID"))
            .Indexed()
            .Col(&PendingOrder::AdminName, "admin_name",
                 Varchar(50).NotNull().DefaultText("").Comment("挂单操作员快照"))
            .Col(&PendingOrder::CompletedBillID, "completed_bill_id",
                 Uint64().NotNull().Default("0").Comment("完成结账的账单ID，0=未完成"))
            .Indexed()
            .Col(&PendingOrder::CancelAdminID, "cancel_admin_id",
                 Uint64().NotNull().Default("0").Comment("取消操作员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const PendingOrder& r) { j = PendingOrder::Layout().ToJson(r); }
// Updates r in place: a field whose key is absent keeps its earlier value.
void from_json(const nlohmann::json& j, PendingOrder& r) { PendingOrder::Layout().FromJson(j, r); }

}  // namespace tellam::model
