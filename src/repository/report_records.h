/*
 * Holds the plain value rows that the report queries over trades, bills and member balances hand
 * to the layers above, with the two paged query inputs. Some rows also expose a Schema that ties
 * each member to its JSON key, so they can be sent as they stand. The smaller trade and bill rows
 * are gathered again in ShopSummaryFigures, which makes their equality operators part of its own.
 * Nothing here reads the database or checks a value, so a figure is only as good as the query that
 * filled it.
 */
#pragma once

// The rows the report aggregates return. Amounts are fen; every count is a
// number of rows. The aggregates read live rows only and compute each call
// afresh. A row the pages read as it is declares its JSON form here, under
// the name of the answer it is.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/dates.h"
#include "model/enums.h"

namespace tellam::repository {

// A by-member aggregate was asked for member 0 (which would mean "everyone").
inline const Error ErrReportMemberIDRequired = Error::New("会员 ID 必须大于 0");

struct TradeActionSum {
    model::TradeAction Type;
    int64_t CashDelta = 0;
    int64_t Count = 0;
    // ShopSummaryFigures compares vectors of this row, so its defaulted equality would be deleted
    // if this operator went away.
    bool operator==(const TradeActionSum&) const = default;

    // The member pointers bind fields to JSON keys: renaming a member leaves the answer as it is,
    // while changing a quoted name changes what clients read.
    static constexpr auto Schema() {
        using R = TradeActionSum;
        namespace v = infra::validator;
        return v::Record<R>("DashboardActionCashResponse", v::Field("Type", &R::Type, "type"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"), v::Field("Count", &R::Count, "count"));
    }
};

// Splits the figures of TradeActionSum by channel as well, so one action can take several rows.
struct TradeActionChannelSum {
    model::TradeAction Type;
    model::PayChannel PayChannel;  // never empty: a trade without one counts as "cash"
    int64_t CashDelta = 0;
    int64_t Cnt = 0;
    bool operator==(const TradeActionChannelSum&) const = default;
};

// The day is zero-padded text, so sorting by the string gives calendar order: month 09 comes
// before month 10.
struct TradeDailyCash {
    std::string Day;  // local YYYY-MM-DD
    int64_t CashDelta = 0;
    bool operator==(const TradeDailyCash&) const = default;
};

// Stores only the sums; the two figures that follow from them are computed on each call, so they
// cannot drift from their parts.
struct BillCountStat {
    int64_t Cnt = 0;
    int64_t CardCount = 0;
    int64_t PaidSum = 0;
    int64_t CashPaySum = 0;
    int64_t CardDeductSum = 0;
    int64_t GiftDeductSum = 0;
    int64_t BalancePayCount = 0;

    // Everything the bills consumed, however it was covered: PaidSum 8000, CardDeductSum 2000 and
    // GiftDeductSum 500 give 10500.
    int64_t ConsumeAmount() const { return PaidSum + CardDeductSum + GiftDeductSum; }
    // The part of PaidSum that was not paid in cash: PaidSum 8000 with CashPaySum 3000 leaves
    // 5000. Card and gift deductions lie outside PaidSum and do not enter here.
    int64_t BalancePayAmount() const { return PaidSum - CashPaySum; }
    bool operator==(const BillCountStat&) const = default;
};

// --- cash statistics ---

struct TradeCashOverview {
    int64_t Income = 0, Expense = 0, IncomeCount = 0, ExpenseCount = 0, MemberCount = 0;
    int64_t GuestIncome = 0, GuestExpense = 0, GuestIncomeCount = 0, GuestExpenseCount = 0;
    bool operator==(const TradeCashOverview&) const = default;
};

// Keeps the two sides apart, so a day with 10000 in and 10000 out does not look like a day without
// trades.
struct TradeDailyCashSplit {
    std::string Day;
    int64_t Income = 0, Expense = 0, TradeCount = 0;
    bool operator==(const TradeDailyCashSplit&) const = default;
};

struct CashMemberQuery {
    // Because End is outside the range, a trade at that very instant belongs to the next one, and
    // two ranges that share a bound do not both count it.
    model::TimePoint Start{}, End{};  // End exclusive
    int64_t Page = 1;
    int64_t PageSize = 10;
    std::string Keyword;
};

// The figures of one member on the cash page; the answer's row adds the
// split by channel.
struct CashMemberRow {
    uint64_t MemberID = 0;
    std::string Nickname, Phone;
    // Lets a member who has since been deleted keep a row, marked as such, so that past cash does
    // not drop out of the figures.
    bool MemberDeleted = false;
    int64_t Income = 0, Expense = 0, Net = 0, TradeCount = 0;
    model::TimePoint LastTradeAt{};

    static constexpr auto Schema() {
        using R = CashMemberRow;
        namespace v = infra::validator;
        return v::Record<R>("CashMemberRow", v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"),
                            v::Field("MemberDeleted", &R::MemberDeleted, "memberDeleted"),
                            v::Field("Income", &R::Income, "income"), v::Field("Expense", &R::Expense, "expense"),
                            v::Field("Net", &R::Net, "net"), v::Field("TradeCount", &R::TradeCount, "count"),
                            v::Field("LastTradeAt", &R::LastTradeAt, "lastTradeAt"));
    }
};

// MemberID joins these rows to a CashMemberRow, which holds the name and phone; a member with
// trades in several channels has several rows.
struct CashMemberChannelRow {
    uint64_t MemberID = 0;
    model::PayChannel PayChannel;
    int64_t Income = 0, Expense = 0, TradeCount = 0;
};

struct CashMemberRows {
    std::vector<CashMemberRow> Rows;
    // Held beside Rows because the length of one page cannot tell how many members there are.
    int64_t Total = 0;
};

// --- balance statistics ---

struct TradeBalanceActionSum {
    model::TradeAction Type;
    int64_t BalanceDelta = 0, CashDelta = 0, GiftAmt = 0, Cnt = 0;
};

struct TradeDailyBalance {
    std::string Day;
    int64_t RechargeDelta = 0, ConsumeDelta = 0, NetDelta = 0;
};

struct TradeBalanceConsumeStat {
    int64_t TradeCount = 0, MemberCount = 0;
};

struct MemberBalanceBucket {
    model::BalanceBucket Bucket;
    int64_t Count = 0, Amount = 0;
    bool operator==(const MemberBalanceBucket&) const = default;

    static constexpr auto Schema() {
        using R = MemberBalanceBucket;
        namespace v = infra::validator;
        return v::Record<R>("BalanceStatsBucketResponse", v::Field("Bucket", &R::Bucket, "bucket"),
                            v::Field("Count", &R::Count, "count"), v::Field("Amount", &R::Amount, "amount"));
    }
};

struct MemberBalanceOverview {
    int64_t Members = 0, Total = 0, Positive = 0;
    std::vector<MemberBalanceBucket> Buckets;
};

struct BalanceMemberQuery {
    model::TimePoint Start{}, End{};
    int64_t Page = 1;
    int64_t PageSize = 10;
    std::string Keyword;
};

struct BalanceMemberRow {
    uint64_t MemberID = 0;
    std::string Nickname, Phone;
    bool MemberDeleted = false;
    // Each kind of movement has its own field, so a cancelled recharge can be shown apart from the
    // recharges.
    int64_t CurrentBalance = 0, RechargeDelta = 0, GiftDelta = 0, ConsumeDelta = 0, RefundDelta = 0,
            ConsumeCancelDelta = 0, RechargeCancelDelta = 0, WithdrawalDelta = 0, NetDelta = 0, TradeCount = 0;
    model::TimePoint LastTradeAt{};

    static constexpr auto Schema() {
        using R = BalanceMemberRow;
        namespace v = infra::validator;
        // NetDelta is listed ahead of its parts, unlike in the struct; fields are bound by member
        // pointer, so the two orders need not agree.
        return v::Record<R>("BalanceStatsMemberRowResponse", v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"),
                            v::Field("MemberDeleted", &R::MemberDeleted, "memberDeleted"),
                            v::Field("CurrentBalance", &R::CurrentBalance, "currentBalance"),
                            v::Field("NetDelta", &R::NetDelta, "netDelta"),
                            v::Field("RechargeDelta", &R::RechargeDelta, "rechargeDelta"),
                            v::Field("GiftDelta", &R::GiftDelta, "giftDelta"),
                            v::Field("ConsumeDelta", &R::ConsumeDelta, "consumeDelta"),
                            v::Field("RefundDelta", &R::RefundDelta, "refundDelta"),
                            v::Field("ConsumeCancelDelta", &R::ConsumeCancelDelta, "consumeCancelDelta"),
                            v::Field("RechargeCancelDelta", &R::RechargeCancelDelta, "rechargeCancelDelta"),
                            v::Field("WithdrawalDelta", &R::WithdrawalDelta, "withdrawalDelta"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("LastTradeAt", &R::LastTradeAt, "lastTradeAt"));
    }
};

struct BalanceMemberRows {
    std::vector<BalanceMemberRow> Rows;
    int64_t Total = 0;
};

// --- business summary ---

struct BillStatusSum {
    model::BillStatus Status;
    int64_t Cnt = 0, PaidSum = 0, RefundSum = 0;
};

// A row carries the item's name and no id, so a reader can tell two items apart by name only.
struct BillItemSalesRow {
    std::string ItemName;
    int64_t Quantity = 0, Amount = 0, BillCount = 0, MemberCount = 0;
    bool operator==(const BillItemSalesRow&) const = default;
};

// What a business summary of the whole shop reads from the trades and the
// bills (TradeRepository::SumShopSummary).
struct ShopSummaryFigures {
    // Vectors compare element by element, so two summaries with the same rows in another order are
    // not equal.
    std::vector<TradeActionSum> CashByAction;
    std::vector<TradeActionChannelSum> CashByChannel;
    // Whoever needs an unbroken series has to fill the missing days with 0.
    std::vector<TradeDailyCash> DailyCash;  // days with a live trade only
    BillCountStat NormalBills;
    int64_t RefundBillCount = 0, RefundSum = 0;
    int64_t CanceledBillCount = 0, CanceledPaidSum = 0;
    bool operator==(const ShopSummaryFigures&) const = default;
};

struct RechargeSumStat {
    int64_t Cnt = 0, RechargeAmt = 0, GiftAmt = 0;
    bool operator==(const RechargeSumStat&) const = default;
};

// The two amounts are independent fields: a deduction of 5000 can stand beside 4500 paid out in
// cash.
struct WithdrawalSumStat {
    int64_t Cnt = 0, DeductAmt = 0, CashAmt = 0;
    bool operator==(const WithdrawalSumStat&) const = default;
};

}  // namespace tellam::repository
