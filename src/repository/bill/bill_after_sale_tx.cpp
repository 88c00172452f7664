// The after-sale transactions of BillRepository: cancel, refund and delete.
#include <mutex>

#include "model/member.h"
#include "model/money.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/locks.h"

namespace tellam::repository {

using model::Bill;
using model::BillStatus;
using model::Member;
using model::Trade;
using model::TradeAction;
using platform::sql::TimePoint;
using platform::sql::Tx;

namespace {

// The member of a bill, locked after the bill row. A member deleted since
// the checkout is no record the operator is looking for: the caller hears
// that the member is gone.
Result<Member> LockBillMember(Tx& tx, uint64_t memberID) {
    auto member = model::LockByID<Member>(tx, memberID);
    if (!member && member.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrMemberNotFound);
    return member;
}

// The balance of a bill's member before and after `returned` goes back to
// it; 0 and 0 for a walk-in, whose row is not touched.
struct BalanceMove {
    int64_t before = 0;
    int64_t after = 0;
};

Result<BalanceMove> LockAndReturn(Tx& tx, const Bill& bill, int64_t returned) {
    if (bill.MemberID == 0) return BalanceMove{};
    const Member member = TL_TRY(LockBillMember(tx, bill.MemberID));
    return BalanceMove{member.Balance, TL_TRY(model::AddMoney(member.Balance, returned))};
}

// When the member last consumed, once the cancelled bill no longer counts:
// the creation of the newest bill that is not cancelled (a refunded bill was
// still a visit), none when there is no such bill.
Result<std::optional<TimePoint>> LastConsumeAfterCancel(Tx& tx, uint64_t memberID) {
    auto rows = TL_TRY(model::Select<Bill>(tx, "`member_id` = ? AND `status` <> ?",
                                           {memberID, BillStatus::kCanceled},
                                           "ORDER BY `created_at` DESC, `id` DESC LIMIT 1"));
    if (rows.empty()) return std::optional<TimePoint>();
    return std::optional<TimePoint>(rows.front().CreatedAt);
}

// The settled timed services of the bill made ended-and-unsettled again, so
// that a later checkout can settle them; whether any changed.
Result<bool> ReopenTimedServices(Tx& tx, uint64_t billID, TimePoint now) {
    auto res = TL_TRY(tx.Exec(
        "UPDATE `timed_services` SET `settle_status` = ?, `bill_id` = 0, `settle_amount` = 0, `updated_at` = ? "
        "WHERE `bill_id` = ? AND `settle_status` = ? AND " +
            model::TimedService::Layout().LiveCondition(),
        {model::TimedSettleStatus::kUnsettled, now, billID, model::TimedSettleStatus::kSettled}));
    return res.changed > 0;
}

// A reversal trade of the bill, filled with what every reversal shares.
Trade ReversalOf(const Bill& bill, std::string_view type, const BalanceMove& balance, uint64_t operatorID) {
    Trade t;
    t.Type = TradeAction(type);
    t.MemberID = bill.MemberID;
    t.PayChannel = bill.PayChannel.Normalize();
    t.PreBalance = balance.before;
    t.PostBalance = balance.after;
    t.BillID = bill.ID;
    t.AdminID = operatorID;
    return t;
}

// The "consume_cancel" trade of the bill with the reversed attribution. A
// count-card bill is reversed only when its use was written as a trade; its
// reversal gives back what that trade took off the card.
Status WriteCancelTrade(Tx& tx, TimePoint now, const Bill& bill, const BalanceMove& balance, uint64_t operatorID) {
    Trade t = ReversalOf(bill, TradeAction::kConsumeCancel, balance, operatorID);
    if (bill.TimesCardID != 0) {
        auto source = TL_TRY(findBillSourceTrade(tx, bill.ID));
        if (!source) return Ok();
        t.CardDelta = -source->CardDelta;
        t.TimesCardID = bill.TimesCardID;
        t.CardDesc = bill.TimesCardDesc;
        TL_CHECK(createTrade(tx, now, t));
        return applyReversalCommissionTx(tx, now, *source, t, operatorID);
    }
    t.BalanceDelta = balance.after - balance.before;
    t.CashDelta = -bill.CashPay;
    t.GiftDelta = -bill.GiftDeductAmt;
    TL_CHECK(createTrade(tx, now, t));
    return copyTradeEmployeesFromBill(tx, now, t, bill.ID, operatorID);
}

}  // namespace

Result<BillCancelOutcome> BillRepository::CancelWithBalance(const BillCancelTx& in) const {
    // Every cancel, whether or not its bill settled timed services: the
    // reopening below must not cross a timed-service change of this program.
    std::lock_guard timed(TimedSettleMu());
    BillCancelOutcome out;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        const Bill bill = TL_TRY(model::LockByID<Bill>(tx, in.ID));
        if (bill.Status != BillStatus::kNormal) return Ok();

        // A count-card bill took nothing from the balance: PaidAmount and
        // CashPay are both 0, so the same balance is written back.
        const BalanceMove balance = TL_TRY(LockAndReturn(tx, bill, bill.PaidAmount - bill.CashPay));
        TL_CHECK(tx.Exec("UPDATE `bills` SET `status` = ?, `cancel_remark` = ?, `cancel_admin_id` = ?, `updated_at` = ? "
                         "WHERE `id` = ?",
                         {BillStatus::kCanceled, in.Remark, in.OperatorID, now, bill.ID}));
        out.Reopened = TL_TRY(ReopenTimedServices(tx, bill.ID, now));
        if (bill.MemberID != 0) {
            // Read after the status change, so the cancelled bill is left out.
            const auto last = TL_TRY(LastConsumeAfterCancel(tx, bill.MemberID));
            TL_CHECK(tx.Exec("UPDATE `members` SET `balance` = ?, `last_consume_at` = ?, `updated_at` = ? WHERE `id` = ?",
                             {balance.after, last, now, bill.MemberID}));
        }
        TL_CHECK(WriteCancelTrade(tx, now, bill, balance, in.OperatorID));
        out.Changed = true;
        return Ok();
    }));
    return out;
}

Result<bool> BillRepository::RefundWithBalance(const BillRefundTx& in) const {
    bool changed = false;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        const Bill bill = TL_TRY(model::LockByID<Bill>(tx, in.ID));
        if (bill.Status != BillStatus::kNormal) return Ok();

        const BalanceMove balance = TL_TRY(LockAndReturn(tx, bill, in.RefundBalance));
        if (bill.MemberID != 0 && in.RefundBalance > 0) {
            TL_CHECK(tx.Exec("UPDATE `members` SET `balance` = ?, `updated_at` = ? WHERE `id` = ?",
                             {balance.after, now, bill.MemberID}));
        }
        TL_CHECK(tx.Exec("UPDATE `bills` SET `status` = ?, `refund_balance` = ?, `refund_cash` = ?, `updated_at` = ? "
                         "WHERE `id` = ?",
                         {BillStatus::kRefund, in.RefundBalance, in.RefundCash, now, bill.ID}));
        Trade t = ReversalOf(bill, TradeAction::kRefund, balance, in.OperatorID);
        t.BalanceDelta = balance.after - balance.before;
        t.CashDelta = -in.RefundCash;
        TL_CHECK(createTrade(tx, now, t));
        TL_CHECK(copyTradeEmployeesFromBill(tx, now, t, bill.ID, in.OperatorID));
        changed = true;
        return Ok();
    }));
    return changed;
}

Status BillRepository::Delete(uint64_t id) const {
    // The lines, gift uses and trades stay: the row is only marked, and every
    // bill read leaves marked rows out.
    auto res = TL_TRY(db_->Exec("UPDATE `bills` SET `deleted_at` = ? WHERE `id` = ? AND " + Bill::Layout().LiveCondition(),
                                {clock_.Now(), id}));
    if (res.changed == 0) return Fail(platform::sql::ErrRecordNotFound);
    return Ok();
}

}  // namespace tellam::repository
