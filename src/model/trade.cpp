#include "model/trade.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Trade>;

const RecordLayout<Trade>& Trade::Layout() {
    static const RecordLayout<Trade> layout = [] {
        RecordLayout<Trade> s("trades");
        s.Id(&Trade::ID)
            .CreatedAt(&Trade::CreatedAt)
            .UpdatedAt(&Trade::UpdatedAt)
            .DeletedAt(&Trade::DeletedAt)
            // The live trades are read through the composite indexes below; on
            // SQLite they stay out of this one, so that a write of a trade
            // costs no page of it.
            .OnlyWhere("`deleted_at` IS NOT NULL")
            .Col(&Trade::Type, "type", Varchar(20).NotNull().Comment("类型"))
            .Col(&Trade::MemberID, "member_id", Uint64().NotNull().Comment("会员ID"))
            .Indexed()
            .Col(&Trade::BalanceDelta, "balance_delta",
                 Int64().NotNull().Comment("余额变动(分)，正数增加，负数减少"))
            .Col(&Trade::CashDelta, "cash_delta",
                 Int64().NotNull().Comment("现金变动(分)，正数增加，负数减少"))
            .Col(&Trade::CardDelta, "card_delta", Int64().NotNull().Default("0").Comment("卡抵扣变动(分)"))
            .Col(&Trade::GiftDelta, "gift_delta",
                 Int64().NotNull().Default("0").Comment("赠送服务抵扣变动(分)"))
            .Col(&Trade::PayChannel, "pay_channel",
                 Varchar(20).NotNull().DefaultText("cash").Comment("收款方式"))
            .Col(&Trade::PreBalance, "pre_balance", Int64().NotNull().Comment("变动前余额(分)"))
            .Col(&Trade::PostBalance, "post_balance", Int64().NotNull().Comment("变动后余额(分)"))
            // The trades of a bill or a recharge are looked up by its id (an
            // equality, which SQLite takes for the index's condition); the
            // trades without one stay out of the index on SQLite, so that a
            // checkout writes no page of the recharges' index and a recharge
            // none of the bills'. Withdrawals and count cards are never looked
            // up from their trades: no index of them.
            .Col(&Trade::BillID, "bill_id",
                 Uint64().Comment("账单ID，仅类型为消费/计次卡消费/账单退款/账单撤单时需要"))
            .Indexed()
            .OnlyWhere("`bill_id` IS NOT NULL")
            .Col(&Trade::RechargeID, "recharge_id",
                 Uint64().Comment("充值记录ID，仅类型为充值/撤销充值时需要"))
            .Indexed()
            .OnlyWhere("`recharge_id` IS NOT NULL")
            .Col(&Trade::WithdrawalID, "withdrawal_id", Uint64().Comment("提现记录ID，仅类型为提现时需要"))
            .Col(&Trade::TimesCardID, "times_card_id",
                 Uint64().Comment("计次卡ID，仅计次卡开卡/计次卡消费（含其撤单冲正）时需要"))
            .Col(&Trade::CardDesc, "card_desc", Varchar(255).Comment("开卡卡面描述快照(含卡名)"))
            .Col(&Trade::RechargeAmt, "recharge_amt", Int64().Comment("充值金额(分)，仅类型为充值时有效"))
            .Col(&Trade::GiftAmt, "gift_amt", Int64().Comment("赠送金额(分)，仅类型为充值时有效"))
            .Col(&Trade::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            // The reports read a window of days of live trades and sum these
            // columns: the live mark, then the time, and the index alone
            // answers them without a visit to the table's rows. (Led by the
            // time alone, SQLite prefers the one-column deletion index.)
            .Index("idx_trades_live_created", {"deleted_at", "created_at", "card_delta", "type", "cash_delta",
                                               "balance_delta", "member_id", "pay_channel", "gift_amt"})
            // The business summary's cash per type and channel: sought group
            // by group, the rows arrive grouped, where SQLite would otherwise
            // sort a whole window of trades to group them.
            .Index("idx_trades_live_type", {"deleted_at", "type", "pay_channel", "created_at", "card_delta",
                                            "cash_delta"})
            // The trade list's order, whole: a page at an offset steps over
            // the index instead of sorting the trades before it by id.
            .Index("idx_trades_live_order", {"deleted_at", "created_at", "id"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Trade& r) { j = Trade::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Trade& r) { Trade::Layout().FromJson(j, r); }

}  // namespace tellam::model
