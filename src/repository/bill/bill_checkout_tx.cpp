// The checkout transactions of BillRepository: a bill paid from the balance
// and an outside channel, a bill paid with a count card, and the counting of
// a card's uses from its bills.
#include <mutex>

#include "model/dates.h"
#include "model/member.h"
#include "model/money.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "model/times_card.h"
#include "model/times_card_item.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "repository/alias_rows.h"
#include "repository/bill/bill_repository.h"
#include "repository/bill/bill_total.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/in_list.h"
#include "repository/locks.h"

namespace tellam::repository {

using model::Bill;
using model::BillItem;
using platform::sql::Args;
using platform::sql::Dialect;
using platform::sql::TimePoint;
using platform::sql::Tx;

namespace {

// A create record whose parts do not add up would charge the member one
// amount while the bill records another (a cancel gives back paid − cash);
// its callers never build one, and none is written.
const Error ErrCheckoutFigures = Error::New("结账金额不一致，请重新结账");

// How a count inside a transaction reads the bills. Current: on MySQL as
// committed now (a shared lock) rather than as of the transaction's
// snapshot, so that a use another machine committed while this one waited
// for the card is counted.
enum class UsageRead { Plain, Current };

// The uses of `cardIDs` from the lines of their bills that are neither
// cancelled nor deleted, with those of bills created on [day, next day).
Result<std::vector<TimesCardUsageRow>> queryTimesCardUsage(platform::sql::Executor& db,
                                                           const std::vector<uint64_t>& cardIDs, TimePoint day,
                                                           UsageRead read) {
    if (cardIDs.empty()) return std::vector<TimesCardUsageRow>{};
    const TimePoint next = TL_TRY(model::AddCalendarDays(day, 1));
    Args args{day, next};
    std::string marks = InMarks(cardIDs, args);
    args.emplace_back(model::BillStatus::kCanceled);
    std::string sql =
        "SELECT `b`.`times_card_id` AS `card_id`, COALESCE(SUM(`bi`.`quantity`), 0) AS `total`, "
        "COALESCE(SUM(CASE WHEN `b`.`created_at` >= ? AND `b`.`created_at` < ? THEN `bi`.`quantity` ELSE 0 END), 0) "
        "AS `today` FROM `bills` AS `b` LEFT JOIN `bill_items` `bi` ON `bi`.`bill_id` = `b`.`id` "
        "WHERE `b`.`times_card_id` IN (" +
        marks + ") AND `b`.`times_card_id` <> 0 AND `b`.`status` <> ? AND `b`.`deleted_at` IS NULL GROUP BY "
        "`b`.`times_card_id`";
    if (read == UsageRead::Current && db.dialect() == Dialect::MySQL) sql += " LOCK IN SHARE MODE";
    using R = TimesCardUsageRow;
    return ReadByAlias<R>(TL_TRY(db.Query(sql, args)), Alias("card_id", &R::CardID), Alias("total", &R::Total),
                          Alias("today", &R::Today));
}

// The member's live card with its items, its row locked until the
// transaction ends. timesCardMu_ keeps the uses of one program apart; the
// lock on the row keeps apart those of several machines sharing one MySQL
// database (on SQLite the immediate transaction already holds the write
// lock). Only locking reads come before it, so that on MySQL the uses are
// counted after the lock is granted. A voided card, another member's and a
// missing one are all "gone".
Result<model::TimesCard> LockMemberCard(Tx& tx, uint64_t cardID, uint64_t memberID) {
    std::string sql = model::SelectFrom<model::TimesCard>() + " WHERE `id` = ? AND `member_id` = ? AND " +
                      model::TimesCard::Layout().LiveCondition();
    if (tx.dialect() == Dialect::MySQL) sql += " FOR UPDATE";
    auto row = TL_TRY(tx.QueryRow(sql, {cardID, memberID}));
    if (!row) return Fail(ErrTimesCardNotFound);
    model::TimesCard card = model::TimesCard::Layout().FromRow(*row);
    card.Items = TL_TRY(model::Select<model::TimesCardItem>(tx, "`times_card_id` = ?", {card.ID}, "ORDER BY `id`"));
    return card;
}

Error UnusableError(const model::TimesCardUnusableReason& reason) {
    using R = model::TimesCardUnusableReason;
    if (reason == R::kItemScope) return ErrTimesCardItemScope;
    if (reason == R::kTotalExhausted) return ErrTimesCardTotalExhausted;
    if (reason == R::kDailyLimit) return ErrTimesCardDailyExhausted;
    return ErrTimesCardNotUsable;
}

// The allocations must describe the lines as priced before any grant is
// touched: each within the lines and of at least one use, the uses of every
// line adding up to its gift uses, and their value to the bill's gift
// deduction.
Status CheckAllocationsAgainstLines(const BillCreateTx& in) {
    std::vector<int64_t> perLine(in.Items.size(), 0);
    int64_t value = 0;
    for (const auto& a : in.GiftAllocations) {
        if (a.ItemIndex < 0 || static_cast<size_t>(a.ItemIndex) >= in.Items.size() || a.Times <= 0) {
            return Fail(ErrGiftGrantUnavailable);
        }
        const auto i = static_cast<size_t>(a.ItemIndex);
        auto uses = model::AddMoney(perLine[i], a.Times);
        auto worth = model::MulMoney(a.Times, in.Items[i].UnitPrice);
        if (!uses || !worth) return Fail(ErrGiftGrantUnavailable);
        auto sum = model::AddMoney(value, *worth);
        if (!sum) return Fail(ErrGiftGrantUnavailable);
        perLine[i] = *uses;
        value = *sum;
    }
    for (size_t i = 0; i < in.Items.size(); ++i) {
        if (perLine[i] != in.Items[i].GiftTimes) return Fail(ErrGiftGrantUnavailable);
    }
    if (value != in.GiftDeductAmt) return Fail(ErrGiftGrantUnavailable);
    return Ok();
}

// The bill's lines in order, each stamped with the bill and `now`; the
// inserted lines carry their new ids.
Status InsertLines(Tx& tx, TimePoint now, Bill& bill, std::vector<BillItem> lines) {
    for (auto& line : lines) {
        line.ID = 0;
        line.BillID = bill.ID;
        line.CreatedAt = now;
        TL_CHECK(model::Insert(tx, line, now));
    }
    bill.Items = std::move(lines);
    return Ok();
}

// Settles one ended, unsettled, live service of the member at its frozen
// amount; any other state (settled by another bill meanwhile, reopened at
// another amount, voided) matches no row and aborts the checkout.
Status SettleTimedService(Tx& tx, TimePoint now, uint64_t billID, uint64_t memberID, const BillTimedSettlement& s) {
    auto res = TL_TRY(tx.Exec(
        "UPDATE `timed_services` SET `settle_status` = ?, `bill_id` = ?, `settle_amount` = ?, `updated_at` = ? "
        "WHERE `id` = ? AND `member_id` = ? AND `status` = ? AND `settle_status` = ? AND `final_amount` = ? AND " +
            model::TimedService::Layout().LiveCondition(),
        {model::TimedSettleStatus::kSettled, billID, s.Amount, now, s.ServiceID, memberID,
         model::TimedServiceStatus::kEnded, model::TimedSettleStatus::kUnsettled, s.Amount}));
    if (res.changed != 1) return Fail(ErrTimedSettleConflict);
    return Ok();
}

// The trade, its attribution and commission, then the held order: the
// order in which every checkout ends.
Status WriteTradeAndCompleteOrder(Tx& tx, TimePoint now, model::Trade& trade,
                                  const std::vector<TradeEmployeeInput>& employees,
                                  const std::optional<model::TradeCommission>& commission, uint64_t pendingOrderID) {
    TL_CHECK(createTrade(tx, now, trade));
    TL_CHECK(insertTradeEmployees(tx, now, trade.ID, employees));
    TL_CHECK(insertTradeCommission(tx, now, trade.ID, trade.AdminID, commission));
    return completePendingOrderTx(tx, pendingOrderID, *trade.BillID, now);
}

}  // namespace

Result<Bill> BillRepository::CreateWithBalance(const BillCreateTx& in) const {
    if (in.BalancePay < 0 || in.CashPay < 0 || in.BalancePay > in.PaidAmount ||
        in.PaidAmount - in.BalancePay != in.CashPay || (in.MemberID == 0 && in.BalancePay != 0)) {
        return Fail(ErrCheckoutFigures);
    }

    // Declared in the order of taking, so they are released in reverse:
    // GiftGrantMu first.
    std::unique_lock timed(TimedSettleMu(), std::defer_lock);
    std::unique_lock gifts(GiftGrantMu(), std::defer_lock);
    if (!in.TimedServices.empty()) timed.lock();
    if (!in.GiftAllocations.empty()) gifts.lock();

    Bill bill;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        int64_t before = 0, after = 0;
        if (in.MemberID != 0) {
            const model::Member member = TL_TRY(model::LockByID<model::Member>(tx, in.MemberID));
            before = member.Balance;
            // A balance below the part to deduct refuses the checkout; so does
            // a negative balance when nothing is deducted.
            if (before < in.BalancePay) return Fail(ErrInsufficientBalance);
            after = before - in.BalancePay;
            TL_CHECK(model::UpdateColumns<model::Member>(
                tx, in.MemberID, {{"balance", after}, {"last_consume_at", now}}, now));
        }

        TL_CHECK(CheckAllocationsAgainstLines(in));
        TL_CHECK(checkGiftAllocationsTx(tx, in.MemberID, in.GiftAllocations, model::NormalizeDate(now)));

        bill.Status = model::BillStatus(model::BillStatus::kNormal);
        bill.MemberID = in.MemberID;
        bill.TotalAmount = in.TotalAmount;
        bill.PaidAmount = in.PaidAmount;
        bill.DiscountRate = in.DiscountRate;
        bill.DiscountAmt = in.DiscountAmt;
        bill.ReductionAmt = in.ReductionAmt;
        bill.RoundingType = in.RoundingType;
        bill.RoundingAmt = in.RoundingAmt;
        bill.GiftDeductAmt = in.GiftDeductAmt;
        bill.PreBalance = before;
        bill.PostBalance = after;
        bill.CashPay = in.CashPay;
        bill.PayChannel = in.PayChannel;
        bill.AdminID = in.AdminID;
        bill.CreatedAt = now;
        TL_CHECK(holdBillTotal(tx));
        TL_CHECK(model::Insert(tx, bill, now));
        TL_CHECK(InsertLines(tx, now, bill, in.Items));
        TL_CHECK(createBillItemGiftsTx(tx, now, bill.ID, bill.Items, in.GiftAllocations));
        for (const auto& s : in.TimedServices) TL_CHECK(SettleTimedService(tx, now, bill.ID, in.MemberID, s));

        model::Trade trade;
        trade.Type = model::TradeAction(model::TradeAction::kConsume);
        trade.MemberID = in.MemberID;
        trade.BalanceDelta = -in.BalancePay;
        trade.CashDelta = in.CashPay;
        trade.GiftDelta = in.GiftDeductAmt;
        trade.PayChannel = in.PayChannel;
        trade.PreBalance = before;
        trade.PostBalance = after;
        trade.BillID = bill.ID;
        trade.AdminID = in.AdminID;
        return WriteTradeAndCompleteOrder(tx, now, trade, in.Employees, in.Commission, in.PendingOrderID);
    }));
    return bill;
}

Result<Bill> BillRepository::CreateWithTimesCard(const BillTimesCardCreateTx& in) const {
    // The uses counted are the quantities of the card's lines, so the line
    // must take exactly the uses checked.
    if (in.UseCount <= 0 || in.Item.Quantity != in.UseCount || in.Item.ConsumeItemID != in.ConsumeItemID ||
        in.ConsumeItemID == 0) {
        return Fail(ErrCheckoutFigures);
    }

    std::lock_guard lock(timesCardMu_);
    Bill bill;
    TL_CHECK(db_->WithTx([&](Tx& tx) -> Status {
        const TimePoint now = clock_.Now();
        const TimePoint today = model::NormalizeDate(now);
        // The balance is only copied onto the bill and trade, never changed,
        // but it must be the balance as it stands: on MySQL a plain read gives
        // the transaction's snapshot, which may predate a balance checkout
        // committed meanwhile, and the trade would then carry a balance that
        // does not follow on from the trade before it. The member's row is
        // locked first, as a balance checkout locks it, so that the two never
        // wait for each other's locks.
        auto locked = model::LockByID<model::Member>(tx, in.MemberID);
        if (!locked && !locked.error().Is(platform::sql::ErrRecordNotFound)) return Fail(locked.error());
        const model::TimesCard card = TL_TRY(LockMemberCard(tx, in.TimesCardID, in.MemberID));
        const TimesCardUsage used = TL_TRY(timesCardUsageInTx(tx, card.ID, today));
        const auto reason = model::CheckUse(card, today, in.ConsumeItemID, in.UseCount, used.Total, used.Today);
        if (!reason.empty()) return Fail(UnusableError(reason));
        if (!locked) return Fail(locked.error());
        const model::Member& member = *locked;
        const std::string desc = model::Describe(card);

        bill.Status = model::BillStatus(model::BillStatus::kNormal);
        bill.MemberID = in.MemberID;
        bill.TotalAmount = in.TotalAmount;
        bill.CardDeductAmt = in.TotalAmount;
        bill.PreBalance = bill.PostBalance = member.Balance;
        bill.AdminID = in.AdminID;
        bill.TimesCardID = card.ID;
        bill.TimesCardDesc = desc;
        bill.CreatedAt = now;
        TL_CHECK(holdBillTotal(tx));
        TL_CHECK(model::Insert(tx, bill, now));
        TL_CHECK(InsertLines(tx, now, bill, {in.Item}));

        model::Trade trade;
        trade.Type = model::TradeAction(model::TradeAction::kTimesCardConsume);
        trade.MemberID = in.MemberID;
        trade.CardDelta = in.TotalAmount;
        trade.PayChannel = model::PayChannel(model::PayChannel::kCash);
        trade.PreBalance = trade.PostBalance = member.Balance;
        trade.BillID = bill.ID;
        trade.TimesCardID = card.ID;
        trade.CardDesc = desc;
        trade.AdminID = in.AdminID;
        return WriteTradeAndCompleteOrder(tx, now, trade, in.Employees, in.Commission, in.PendingOrderID);
    }));
    return bill;
}

Result<std::map<uint64_t, TimesCardUsage>> BillRepository::CountTimesCardUsage(const std::vector<uint64_t>& cardIDs,
                                                                               TimePoint day) const {
    std::map<uint64_t, TimesCardUsage> out;
    const auto rows = TL_TRY(queryTimesCardUsage(*db_, cardIDs, day, UsageRead::Plain));
    for (const auto& row : rows) out[row.CardID] = {row.Total, row.Today};
    return out;
}

Result<TimesCardUsage> timesCardUsageInTx(Tx& tx, uint64_t cardID, TimePoint day) {
    auto rows = TL_TRY(queryTimesCardUsage(tx, {cardID}, day, UsageRead::Current));
    if (rows.empty()) return TimesCardUsage{};
    return TimesCardUsage{rows.front().Total, rows.front().Today};
}

}  // namespace tellam::repository
