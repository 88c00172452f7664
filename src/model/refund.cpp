/*
 * Maps the fields of Refund to the columns of the refunds table and sends its JSON conversion
 * through the same layout, so a field added to the struct reaches neither place until it gets a
 * Col entry here.
 */
#include "model/refund.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Refund>;

// The layout is built once, on the first call, and the language guards that step between threads;
// later callers share the same object.
const RecordLayout<Refund>& Refund::Layout() {
    static const RecordLayout<Refund> layout = [] {
        RecordLayout<Refund> s("refunds");
        // Indexed() takes no argument, so its place in the chain ties it to the column just before
        // it.
        s.Id(&Refund::ID)
            .CreatedAt(&Refund::CreatedAt)
            .UpdatedAt(&Refund::UpdatedAt)
            .DeletedAt(&Refund::DeletedAt)
            .Col(&Refund::Status, "status", Varchar(20).DefaultText("normal").Comment("状态"))
            .Col(&Refund::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Indexed()
            .Col(&Refund::PreBalance, "pre_balance", Int64().NotNull().Comment("退款前余额(分)"))
            .Col(&Refund::PostBalance, "post_balance", Int64().NotNull().Comment("退款后余额(分)"))
            .Col(&Refund::RefundAmt, "refund_amt", Int64().NotNull().Comment("退款金额(分)"))
            .Col(&Refund::BalanceDed, "balance_ded", Int64().NotNull().Comment("余额扣除(分)"))
            .Col(&Refund::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&Refund::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Refund& r) { j = Refund::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Refund& r) { Refund::Layout().FromJson(j, r); }

}  // namespace tellam::model
