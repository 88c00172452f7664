#pragma once

// The rows the report aggregates return. Amounts are fen; every count is a
// number of rows. The aggregates read live rows only and compute each call
// afresh.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/dates.h"
#include "model/enums.h"

namespace tellam::repository {

// A by-member aggregate was asked for member 0 (which would mean "everyone").
inline const Error ErrReportMemberIDRequired = Error::New("会员 ID 必须大于 0");

struct TradeActionSum {
    model::TradeAction Type;
    int64_t CashDelta = 0;
    int64_t Cnt = 0;
    bool operator==(const TradeActionSum&) const = default;
};

struct TradeActionChannelSum {
    model::TradeAction Type;
    model::PayChannel PayChannel;  // never empty: a trade without one counts as "cash"
    int64_t CashDelta = 0;
    int64_t Cnt = 0;
    bool operator==(const TradeActionChannelSum&) const = default;
};

struct TradeDailyCash {
    std::string Day;  // local YYYY-MM-DD
    int64_t CashDelta = 0;
    bool operator==(const TradeDailyCash&) const = default;
};

struct BillCountStat {
    int64_t Cnt = 0;
    int64_t CardCount = 0;
    int64_t PaidSum = 0;
    int64_t CashPaySum = 0;
    int64_t CardDeductSum = 0;
    int64_t GiftDeductSum = 0;
    int64_t BalancePayCount = 0;

    int64_t ConsumeAmount() const { return PaidSum + CardDeductSum + GiftDeductSum; }
    int64_t BalancePayAmount() const { return PaidSum - CashPaySum; }
    bool operator==(const BillCountStat&) const = default;
};

// --- cash statistics ---

struct TradeCashOverview {
    int64_t Income = 0, Expense = 0, IncomeCount = 0, ExpenseCount = 0, MemberCount = 0;
    int64_t GuestIncome = 0, GuestExpense = 0, GuestIncomeCount = 0, GuestExpenseCount = 0;
    bool operator==(const TradeCashOverview&) const = default;
};

struct TradeDailyCashSplit {
    std::string Day;
    int64_t Income = 0, Expense = 0, TradeCount = 0;
    bool operator==(const TradeDailyCashSplit&) const = default;
};

struct CashMemberQuery {
    model::TimePoint Start{}, End{};  // End exclusive
    int64_t Page = 1;
    int64_t PageSize = 10;
    std::string Keyword;
};

struct CashMemberRow {
    uint64_t MemberID = 0;
    std::string Nickname, Phone;
    int64_t MemberDeleted = 0;  // the member's deletion stamp, 0 = live
    int64_t Income = 0, Expense = 0, Net = 0, TradeCount = 0;
    std::string LastTradeAt;  // local YYYY-MM-DD HH:MM:SS
};

struct CashMemberChannelRow {
    uint64_t MemberID = 0;
    model::PayChannel PayChannel;
    int64_t Income = 0, Expense = 0, TradeCount = 0;
};

struct CashMemberRows {
    std::vector<CashMemberRow> Rows;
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
    std::string Bucket;
    int64_t Cnt = 0, Amount = 0;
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
    int64_t MemberDeleted = 0;
    int64_t CurrentBalance = 0, RechargeDelta = 0, GiftDelta = 0, ConsumeDelta = 0, RefundDelta = 0,
            ConsumeCancelDelta = 0, RechargeCancelDelta = 0, WithdrawalDelta = 0, NetDelta = 0, TradeCount = 0;
    std::string LastTradeAt;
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

struct BillItemSalesRow {
    std::string ItemName;
    int64_t Quantity = 0, Amount = 0, BillCount = 0, MemberCount = 0;
    bool operator==(const BillItemSalesRow&) const = default;
};

struct RechargeSumStat {
    int64_t Cnt = 0, RechargeAmt = 0, GiftAmt = 0;
    bool operator==(const RechargeSumStat&) const = default;
};

struct WithdrawalSumStat {
    int64_t Cnt = 0, DeductAmt = 0, CashAmt = 0;
    bool operator==(const WithdrawalSumStat&) const = default;
};

}  // namespace tellam::repository
