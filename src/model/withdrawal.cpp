/*
 * Maps withdrawal records to the "withdrawals" table and to JSON through a single column layout.
 * The JSON converters and the header's Table() both go through Layout(), so a change to a column
 * here reaches them all.
 */
#include "model/withdrawal.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Withdrawal>;

const RecordLayout<Withdrawal>& Withdrawal::Layout() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; C++ makes this initialization safe between threads. The lambda lets the chain fill a
    // mutable object before it becomes const.
    static const RecordLayout<Withdrawal> layout = [] {
        RecordLayout<Withdrawal> s("withdrawals");
        // Indexed() takes no column name, so its place right after a Col() matters when columns
        // are moved. The Member and Admin relations are not registered in this chain.
        s.Id(&Withdrawal::ID)
            .CreatedAt(&Withdrawal::CreatedAt)
            .UpdatedAt(&Withdrawal::UpdatedAt)
            .DeletedAt(&Withdrawal::DeletedAt)
            .Col(&Withdrawal::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Indexed()
            .Col(&Withdrawal::DeductAmt, "deduct_amt", Int64().NotNull().Comment("余额扣除(分)"))
            .Col(&Withdrawal::CashAmt, "cash_amt", Int64().NotNull().Comment("现金返还(分)"))
            .Col(&Withdrawal::PayChannel, "pay_channel",
                 Varchar(20).NotNull().DefaultText("cash").Comment("返还/支出方式"))
            .Col(&Withdrawal::PreBalance, "pre_balance", Int64().NotNull().Comment("提现前余额(分)"))
            .Col(&Withdrawal::PostBalance, "post_balance", Int64().NotNull().Comment("提现后余额(分)"))
            .Col(&Withdrawal::Remark, "remark", Varchar(255).Comment("备注"))
            .Col(&Withdrawal::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Withdrawal& r) { j = Withdrawal::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Withdrawal& r) { Withdrawal::Layout().FromJson(j, r); }

}  // namespace tellam::model
