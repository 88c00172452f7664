/*
 * Pins down the money rules for trades with tables of cases. Signed deltas become one amount
 * according to the trade type, and the reversal ratio compares two such amounts, while basis-point
 * scaling and commission splitting are checked on plain integers. Amounts are in cents, and 10000
 * basis points make the whole. The tests share only a small builder and two constants, so they can
 * run in any order. Cases at the ends of int64_t check that results are held there instead of
 * wrapping.
 */
#include "model/trade_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tellam::model {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Balance spent is negative while cash taken is positive, so a bill of 100.00 paid with 70.00 of
// balance and 30.00 in cash is T("consume", -7000, 3000).
Trade T(std::string_view type, int64_t balance, int64_t cash, int64_t card = 0, int64_t gift = 0) {
    Trade t;
    t.Type = TradeAction(type);
    t.BalanceDelta = balance;
    t.CashDelta = cash;
    t.CardDelta = card;
    t.GiftDelta = gift;
    return t;
}

// A consume adds cash and gift and subtracts the balance delta: 3000 + 500 + 7000 = 10500. A
// recharge counts its cash alone, so 12000 credited for 10000 paid gives 10000.
TEST(TradeRulesTest, ActualAmountFollowsTheType) {
    struct Case {
        Trade trade;
        int64_t want;
    };
    const Case cases[] = {
        // 70.00 from the balance, 30.00 in cash, 5.00 of gift uses.
        {T("consume", -7000, 3000, 0, 500), 10500},
        {T("consume_cancel", 7000, -3000, 0, -500), -10500},
        {T("consume_cancel", 0, 0, -800, 0), -800},
        {T("refund", 2000, -1000, 0, 0), -3000},
        {T("refund", 2000, -1000, 0, -500), -3000},  // gift uses do not come back
        {T("refund", 2000, -1000, -600, 0), -600},   // a card value stands alone
        {T("recharge", 12000, 10000), 10000},
        {T("recharge_cancel", -12000, -10000), -10000},
        {T("times_card_open", 0, 9900), 9900},
        {T("times_card_consume", 0, 0, 2500, 0), 2500},
        {T("withdrawal", -5000, -5000), 0},
        {T("Consume", -7000, 3000), 0},
        {T("", -7000, 3000), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ActualAmount(c.trade), c.want) << c.trade.Type.str() << " " << c.trade.BalanceDelta;
    }
    // Negating kMin does not fit in int64_t, and the true sum lies far above kMax, so plain 64-bit
    // arithmetic would overflow here.
    EXPECT_EQ(ActualAmount(T("consume", kMin, kMax, 0, kMax)), kMax) << "held at the end of the range";
}

TEST(TradeRulesTest, ReversalsAndCommissionCarriersByExactType) {
    struct Case {
        std::string_view type;
        bool reversal;
        bool commission;
    };
    const Case cases[] = {
        {"consume", false, true},        {"recharge", false, true},        {"times_card_open", false, true},
        {"times_card_consume", false, true}, {"consume_cancel", true, false}, {"refund", true, false},
        {"recharge_cancel", true, false}, {"withdrawal", false, false},     {"REFUND", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // Zero deltas leave the type as the only input that varies. A withdrawal answers false to
        // both questions, so neither predicate can be written as the negation of the other.
        const Trade t = T(c.type, 0, 0);
        EXPECT_EQ(IsReversal(t), c.reversal) << c.type;
        EXPECT_EQ(SupportsCommission(t), c.commission) << c.type;
    }
}

// 15 × 5000 / 10000 is 7.5 and becomes 8, and -15 becomes -8. kMax × 10000 must come back as kMax,
// so the product needs more than 64 bits before the division.
TEST(TradeRulesTest, ScaleByBpRoundsHalvesAwayFromZero) {
    struct Case {
        int64_t amount, bp, want;
    };
    const Case cases[] = {
        {15, 5000, 8},      {-15, 5000, -8},   {14, 5000, 7},      {1, 4999, 0},
        {1, 5000, 1},       {12345, 333, 411}, {100, -2500, -25},  {0, 5000, 0},
        {0, -7000, 0},      {-100, -2500, 25}, {1000, 0, 0},       {-1000, 10000, -1000},
        {kMax, 10000, kMax}, {kMin, 10000, kMin}, {kMax, kMax, kMax}, {kMin, kMax, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleByBp(c.amount, c.bp), c.want) << c.amount << " × " << c.bp;
    }
}

// Each part is cut toward zero, then one employee takes what is left: 999 gives 199, 299 and 499,
// and the remaining 2 raise the last to 501. Equal shares are settled by the lower id, not by
// position, so ids {7, 3} split 101 into {50, 51}. Lists of different lengths give an empty
// result.
TEST(TradeRulesTest, SplitCommissionGivesTheRemainderToTheLargestShare) {
    struct Case {
        int64_t total;
        std::vector<uint64_t> ids;
        std::vector<int64_t> shares;
        std::vector<int64_t> want;
    };
    const Case cases[] = {
        {100, {3, 7}, {5000, 5000}, {50, 50}},
        {101, {3, 7}, {5000, 5000}, {51, 50}},
        {101, {7, 3}, {5000, 5000}, {50, 51}},
        {100, {1, 2, 3}, {3333, 3333, 3334}, {33, 33, 34}},
        {999, {4, 9, 12}, {2000, 3000, 5000}, {199, 299, 501}},
        {-101, {3, 7}, {5000, 5000}, {-51, -50}},
        {-101, {7, 3}, {5000, 5000}, {-50, -51}},
        {10, {2, 5}, {0, 10000}, {0, 10}},
        {7, {5}, {10000}, {7}},
        {0, {1, 2}, {6000, 4000}, {0, 0}},
        {5, {1, 2}, {0, 0}, {5, 0}},  // no share at all: the first employee takes it
        {-1000, {1, 2}, {6000, 4000}, {-600, -400}},
        {100, {1, 2}, {3000, 3000}, {70, 30}},  // shares short of 10000: the rest still lands somewhere
        {100, {}, {}, {}},
        {100, {1, 2}, {10000}, {}},
        {kMin, {1, 2}, {5000, 5000}, {kMin / 2, kMin / 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommission(c.total, c.ids, c.shares), c.want) << c.total << " over " << c.ids.size();
    }
}

// The ratio is cut, not rounded: 10000 refunded of 10500 is 9523.8 and gives 9523. It stops at
// 10000 even when 150 is refunded of 100. Cancels give 10000 whatever their deltas.
TEST(TradeRulesTest, ReversalRatioOfCancelsAndRefunds) {
    const Trade consume = T("consume", -7000, 3000, 0, 0);   // 10000
    const Trade withGift = T("consume", -7000, 3000, 0, 500);  // 10500
    const Trade small = T("consume", -300, 0);
    const Trade hundred = T("consume", 0, 100);
    // A source worth 0 would be the divisor, so a refund against it must yield 0.
    const Trade nothing = T("consume", 0, 0);
    struct Case {
        const Trade* source;
        Trade reversal;
        int64_t want;
    };
    const Case cases[] = {
        {&consume, T("refund", 0, -3000), 3000},
        {&small, T("refund", 100, 0), 3333},
        {&hundred, T("refund", 0, -150), 10000},
        {&nothing, T("refund", 0, -100), 0},
        {&consume, T("refund", 0, 0), 0},
        {&consume, T("consume_cancel", 7000, -3000), 10000},
        {&consume, T("recharge_cancel", 0, 0), 10000},
        {&consume, T("withdrawal", -3000, -3000), 0},
        {&consume, T("consume", -7000, 3000), 0},
        // A full money refund of a bill with gift uses reverses less than all of it; its cancel all.
        {&withGift, T("refund", 7000, -3000), 9523},
        {&withGift, T("consume_cancel", 7000, -3000, 0, -500), 10000},
        {nullptr, T("refund", 0, -3000), 0},
        {&consume, T("refund", 0, kMin), 10000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReversalRatioBp(c.source, &c.reversal), c.want)
            << c.reversal.Type.str() << " " << c.reversal.CashDelta;
    }
    // The table holds its reversals by value and cannot express a missing one, so the null case
    // stands apart.
    EXPECT_EQ(ReversalRatioBp(&consume, nullptr), 0);
}

}  // namespace
}  // namespace tellam::model
