#include "model/bill.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<Bill>;

const RecordLayout<Bill>& Bill::Layout() {
    static const RecordLayout<Bill> layout = [] {
        RecordLayout<Bill> s("bills");
        s.Id(&Bill::ID)
            .CreatedAt(&Bill::CreatedAt)
            .UpdatedAt(&Bill::UpdatedAt)
            .DeletedAt(&Bill::DeletedAt)
            // The deleted bills, few, are counted from it; the live ones are
            // read through the composite indexes below, and on SQLite stay out
            // of it, so that a checkout writes no page of it.
            .OnlyWhere("`deleted_at` IS NOT NULL")
            .Col(&Bill::Status, "status", Varchar(20).DefaultText("normal").Comment("状态"))
            .Col(&Bill::MemberID, "member_id", Uint64().Comment("会员ID，0表示散客"))
            .Col(&Bill::TotalAmount, "total_amount", Int64().NotNull().Comment("总金额(分)"))
            .Col(&Bill::PaidAmount, "paid_amount", Int64().NotNull().Comment("实付金额(分)"))
            .Col(&Bill::DiscountRate, "discount_rate",
                 Int64().NotNull().Default("10000").Comment("折扣率(万分比)，10000表示无折扣"))
            .Col(&Bill::DiscountAmt, "discount_amt", Int64().Default("0").Comment("折扣金额(分)"))
            .Col(&Bill::ReductionAmt, "reduction_amt", Int64().Default("0").Comment("减免金额(分)"))
            .Col(&Bill::RoundingType, "rounding_type", Varchar(20).DefaultText("fen").Comment("抹零类型"))
            .Col(&Bill::RoundingAmt, "rounding_amt", Int64().Default("0").Comment("抹零金额(分)"))
            .Col(&Bill::PreBalance, "pre_balance", Int64().Comment("支付前余额(分)"))
            .Col(&Bill::PostBalance, "post_balance", Int64().Comment("支付后余额(分)"))
            .Col(&Bill::CashPay, "cash_pay", Int64().Default("0").Comment("现金支付金额(分)"))
            .Col(&Bill::PayChannel, "pay_channel",
                 Varchar(20).NotNull().DefaultText("cash").Comment("收款方式"))
            // No read looks bills up by their operator: no index of it.
            .Col(&Bill::AdminID, "admin_id", Uint64().NotNull().Comment("操作管理员ID"))
            .Col(&Bill::TimesCardID, "times_card_id", Uint64().Comment("计次卡ID，0=未用计次卡"))
            // A card's bills; the bills paid otherwise, nearly all, stay out of
            // it on SQLite, so that their checkout writes no page of it. A read
            // by card states the condition as written here.
            .Indexed()
            .OnlyWhere(std::string(kBillPaidByCard))
            .Col(&Bill::TimesCardDesc, "times_card_desc",
                 Varchar(255).Comment("计次卡快照(含卡名)，用计次卡结账时写入"))
            .Col(&Bill::CardDeductAmt, "card_deduct_amt",
                 Int64().NotNull().Default("0").Comment("会员卡抵扣金额(分)"))
            .Col(&Bill::GiftDeductAmt, "gift_deduct_amt",
                 Int64().NotNull().Default("0").Comment("赠送服务抵扣金额(分)"))
            .Col(&Bill::RefundBalance, "refund_balance", Int64().Default("0").Comment("余额退款金额(分)"))
            .Col(&Bill::RefundCash, "refund_cash", Int64().Default("0").Comment("现金退款金额(分)"))
            .Col(&Bill::CancelRemark, "cancel_remark", Varchar(255).Comment("撤销原因"))
            .Col(&Bill::CancelAdminID, "cancel_admin_id", Uint64().Comment("撤销操作管理员ID"))
            // The bill figures of the reports, answered from the index alone.
            .Index("idx_bills_live_created", {"deleted_at", "created_at", "status", "member_id", "times_card_id",
                                              "paid_amount", "cash_pay", "card_deduct_amt", "gift_deduct_amt",
                                              "refund_balance", "refund_cash"})
            // The bill list's order, whole: a page at an offset steps over
            // the index instead of sorting the bills before it by id. The
            // status filter is answered from it too.
            .Index("idx_bills_live_order", {"deleted_at", "created_at", "id", "status"})
            // A member's bills, and the count of each listed member's normal
            // ones, from the index alone: every bill it finds would otherwise
            // cost a page read (and its decryption) to learn its status.
            .Index("idx_bills_member_status", {"member_id", "status", "deleted_at"})
            // The same figures of one status over a window, sought directly
            // rather than filtered out of every status's bills.
            .Index("idx_bills_live_status", {"deleted_at", "status", "created_at", "times_card_id", "paid_amount",
                                             "cash_pay", "card_deduct_amt", "gift_deduct_amt", "refund_balance",
                                             "refund_cash"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const Bill& r) { j = Bill::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, Bill& r) { Bill::Layout().FromJson(j, r); }

}  // namespace tellam::model
