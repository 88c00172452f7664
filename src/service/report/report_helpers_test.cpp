// The pure helpers of the reports: the fixed orders, the feed's amounts and
// segments, and the integrity of the channel split.
#include <gtest/gtest.h>

#include "service/report/cash_stats_service.h"
#include "service/report/dashboard_service.h"

namespace tellam::service {
namespace {

using repository::TradeActionChannelSum;

// Builds a sum row from plain texts; `n` is the number of trades behind the sum, 1 unless given.
TradeActionChannelSum Row(const char* type, const char* channel, int64_t cash, int64_t n = 1) {
    return {model::TradeAction(type), model::PayChannel(channel), cash, n};
}

TEST(ReportHelpersTest, ChannelsListTheFourFirstThenOthersInOrderOfFirstRow) {
    // The unknown channel comes first in the input yet must come last in the result, and the empty
    // one must land in cash without adding an entry.
    auto out = fillChannelCash({Row("consume", "card_old", 700), Row("recharge", "", 100), Row("consume", "bank", 5)});
    std::vector<std::string> names;
    for (const auto& c : out) names.push_back(c.PayChannel.str());
    EXPECT_EQ(names, (std::vector<std::string>{"cash", "wechat", "alipay", "bank", "card_old"}));
    EXPECT_EQ(out[0].CashDelta, 100) << "an empty channel is cash";

    auto cash = fillCashStatsChannels({Row("refund", "other", -40), Row("consume", "wechat", 0)});
    ASSERT_EQ(cash.size(), 5u);
    // A sum of -40 becomes 40 on the expense side, 0 income and -40 net, counted once.
    EXPECT_EQ(cash[4], (CashStatsChannelResponse{model::PayChannel("other"), 0, 40, -40, 1}));
    // The row carries a count of 1 that is dropped with its zero sum. fillChannelCash differs
    // here: it adds the count whatever the cash.
    EXPECT_EQ(cash[1].Count, 0) << "a zero sum adds nothing";
}

CashStatsActionResponse Action(const char* type, int64_t amount, int64_t n) {
    return {model::TradeAction(type), amount, n};
}

// The two consume rows merge into 300 + 200 = 500 with 1 + 2 = 3 trades. Negative sums go to the
// expense side as positive amounts, and "adjust", which is not a fixed type, follows the four
// fixed ones at index 4.
TEST(ReportHelpersTest, ActionsGoToTheSideOfTheirSignAfterTheFixedTypes) {
    auto [income, expense] =
        fillCashStatsActions({Row("consume", "cash", 300), Row("consume", "wechat", 200, 2),
                              Row("consume_cancel", "cash", -300), Row("adjust", "cash", -7)});
    EXPECT_EQ(income[1], (Action("consume", 500, 3)));
    ASSERT_EQ(expense.size(), 5u);
    EXPECT_EQ(expense[1], (Action("consume_cancel", 300, 1)));
    EXPECT_EQ(expense[4], (Action("adjust", 7, 1)));
}

// Arguments are signed as in the ledger: a payment has a negative balance or card change.
model::Trade Trade(const char* type, int64_t balance, int64_t cash, int64_t card = 0, int64_t gift = 0) {
    model::Trade t;
    t.ID = 7;
    t.Type = model::TradeAction(type);
    t.BalanceDelta = balance;
    t.CashDelta = cash;
    t.CardDelta = card;
    // Left unset for 0, so the cases without a gift run through the missing value.
    if (gift != 0) t.GiftAmt = gift;
    // Opening a card moves cash but leaves CardDelta at 0, so the text must be given by type
    // there.
    t.CardDesc = card != 0 || std::string_view(type) == "times_card_open" ? "洗车卡 · 10次·" : "";
    return t;
}

TEST(ReportHelpersTest, FeedAmountsAndSegmentsFollowTheType) {
    struct Case {
        model::Trade trade;
        int64_t amount;
        std::vector<std::string> kinds;
    };
    // Pairs of one type differ in a single condition, such as a recharge with and without a gift,
    // to reach both branches. The two withdrawals show the amount falling back to cash when the
    // balance did not move.
    const Case cases[] = {
        {Trade("consume", -500, 0), 500, {"balance"}},
        {Trade("consume", 0, 800), 800, {}},
        {Trade("consume", -500, 300), 800, {"balance", "cash"}},
        {Trade("refund", 0, 0, 2000), 2000, {"timesCard"}},
        {Trade("consume_cancel", 500, -300), -800, {"balance", "cash"}},
        {Trade("recharge", 1000, 1000), 1000, {}},
        {Trade("recharge", 1200, 1000, 0, 200), 1200, {"cash", "gift"}},
        {Trade("recharge_cancel", -1200, -1000, 0, 200), -1200, {"cash", "gift"}},
        {Trade("withdrawal", -500, -400), -500, {"cash"}},
        {Trade("withdrawal", 0, -400), -400, {}},
        {Trade("times_card_open", 0, 9000), 9000, {"card"}},
        {Trade("times_card_consume", 0, 0, -900), -900, {"timesCard"}},
    };
    for (const auto& c : cases) {
        // Names the type of the failing case; cases that share a type are told apart by their
        // amounts.
        SCOPED_TRACE(c.trade.Type.str());
        auto item = tradeFeedItem(c.trade);
        EXPECT_EQ(item.Key, "trade-7");
        EXPECT_EQ(item.Amount, c.amount);
        // Only the kinds and their order are compared, not the amounts inside the segments.
        std::vector<std::string> kinds;
        for (const auto& s : item.Segments) kinds.push_back(s.Kind.str());
        EXPECT_EQ(kinds, c.kinds);
    }
}

// The two lines of 2 and 1 must give 3 uses, ahead of the card's own segment. The amount is the
// bill's card deduction, and TradeID is empty because no trade is involved.
TEST(ReportHelpersTest, ACardBillCountsItsUses) {
    model::Bill b;
    b.ID = 3;
    b.TimesCardID = 9;
    b.TimesCardDesc = "洗车卡 · 10次·";
    b.CardDeductAmt = 2500;
    b.Items.resize(2);
    b.Items[0].Quantity = 2;
    b.Items[1].Quantity = 1;
    auto item = cardBillFeedItem(b);
    EXPECT_EQ(item.Key, "bill-3");
    EXPECT_EQ(item.Type, "consume");
    EXPECT_FALSE(item.TradeID);
    EXPECT_EQ(item.Amount, 2500);
    ASSERT_EQ(item.Segments.size(), 2u);
    EXPECT_EQ(item.Segments[0], (DashboardFeedSegmentResponse{model::DashboardFeedSegmentKind("times"), 0, 3, "", ""}));
    EXPECT_EQ(item.Segments[1].Kind, "timesCard");
}

// The window crosses 29 February of a leap year, so 1 March is the fifth day, index 4, and the
// last is 3 March. The row of 20 February lies before the window and must not add a day.
TEST(ReportHelpersTest, TheTrendHasSevenDaysEndingToday) {
    const auto first = model::LocalMidnight(2024, 2, 26);
    auto trend = fillDailyTrend({{"2024-03-01", 50}, {"2024-02-20", 9}}, first);
    ASSERT_EQ(trend.size(), 7u);
    EXPECT_EQ(trend.front().Date, "2024-02-26");
    EXPECT_EQ(trend[4], (DashboardDayCashResponse{"2024-03-01", 50}));
    EXPECT_EQ(trend.back().Date, "2024-03-03");
}

}  // namespace
}  // namespace tellam::service
