/*
 * Builds the home page's answer for the local day that contains `now`. Summary asks the trade,
 * bill and member repositories for sums, counts and the latest rows, then hands the rows to free
 * functions that depend on their arguments alone and can be tested without a repository. Those
 * fill fixed lists for channels and days and turn trades and bills into feed items of one shape.
 * The feed is merged, freed of bills already shown by a card trade, sorted and only then cut.
 */
#include "service/report/dashboard_service.h"

#include <algorithm>
#include <map>
#include <set>

#include "model/times_card_rules.h"
#include "service/report/stats_range.h"

namespace tellam::service {

using model::TradeAction;
using repository::TradeActionChannelSum;
using Kind = model::DashboardFeedSegmentKind;

namespace {

// Used both as the page size of the two feed queries and as the final limit, so either source
// alone can fill the feed.
constexpr int64_t kFeedSize = 6;
// Counts today, so the trend starts six days back.
constexpr int kTrendDays = 7;

// A segment of `kind`; a card's text shows as the card's name and the rest.
DashboardFeedSegmentResponse Seg(std::string_view kind, int64_t amount, const std::string& cardText = {}) {
    DashboardFeedSegmentResponse seg{Kind(kind), amount, 0, {}, {}};
    if (cardText.empty()) return seg;
    auto parts = model::timesCardDisplayParts(0, cardText);
    // When no name can be split off, the whole text becomes the name, so the card still shows.
    if (parts.Name.empty()) {
        seg.Name = cardText;
    } else {
        seg.Name = std::move(parts.Name);
        seg.Detail = std::move(parts.Detail);
    }
    return seg;
}

// Amount and segments of a checkout (or its cash reversal): the balance
// part, then the cash part when both moved.
void ConsumeParts(const model::Trade& t, DashboardFeedItemResponse& item) {
    item.Amount = t.CashDelta - t.BalanceDelta;
    if (t.BalanceDelta != 0) item.Segments.push_back(Seg(Kind::kBalance, t.BalanceDelta));
    if (t.BalanceDelta != 0 && t.CashDelta != 0) item.Segments.push_back(Seg(Kind::kCash, t.CashDelta));
}

TradeMemberResponse MemberOf(const model::Member& m) {
    // Id 0 stands for no member and gives an empty record.
    if (m.ID == 0) return {};
    return {m.ID, m.Nickname, m.Phone};
}

}  // namespace

// The rows are split by action as well as channel, so several can fall on one channel and are
// added together.
std::vector<DashboardChannelCashResponse> fillChannelCash(const std::vector<TradeActionChannelSum>& rows) {
    std::vector<DashboardChannelCashResponse> out;
    // Listing the known channels first fixes their order and leaves 0 for one without rows.
    for (auto ch : model::PayChannel::kValues) out.push_back({model::PayChannel(ch), 0, 0});
    for (const auto& r : rows) {
        // A row without a channel counts as cash.
        model::PayChannel ch = r.PayChannel.empty() ? model::PayChannel(model::PayChannel::kCash) : r.PayChannel;
        auto it = std::find_if(out.begin(), out.end(), [&](const DashboardChannelCashResponse& c) { return c.PayChannel == ch; });
        // Inserting may move the vector's storage, so `it` must take the returned iterator before
        // it is used below.
        if (it == out.end()) it = out.insert(out.end(), {ch, 0, 0});
        it->CashDelta += r.CashDelta;
        it->Count += r.Cnt;
    }
    return out;
}

// Type decides which change becomes the amount. Segments then explain it, and are mostly left out
// where they would repeat it.
DashboardFeedItemResponse tradeFeedItem(const model::Trade& t) {
    DashboardFeedItemResponse item;
    item.Key = "trade-" + std::to_string(t.ID);
    item.Type = t.Type;
    item.CreatedAt = t.CreatedAt;
    item.MemberID = t.MemberID;
    item.Member = MemberOf(t.Member);
    item.TradeID = t.ID;
    item.BillID = t.BillID;
    // A missing gift and a gift of 0 are treated alike.
    const int64_t gift = t.GiftAmt.value_or(0);
    if (t.Type == TradeAction::kConsume) {
        ConsumeParts(t, item);
    } else if (t.Type == TradeAction::kRefund || t.Type == TradeAction::kConsumeCancel) {
        // A nonzero CardDelta means that the value went back to a times card, so it alone is the
        // amount. Otherwise the trade is split into balance and cash like a checkout.
        if (t.CardDelta != 0) {
            item.Amount = t.CardDelta;
            if (!t.CardDesc.empty()) item.Segments.push_back(Seg(Kind::kTimesCard, 0, t.CardDesc));
        } else {
            ConsumeParts(t, item);
        }
    } else if (t.Type == TradeAction::kRecharge) {
        item.Amount = t.BalanceDelta;
        // Without a gift the balance change says it all. With one, 1200 is explained as 1000 cash
        // and 200 gift.
        if (gift != 0) {
            if (t.CashDelta != 0) item.Segments.push_back(Seg(Kind::kCash, t.CashDelta));
            item.Segments.push_back(Seg(Kind::kGift, gift));
        }
    } else if (t.Type == TradeAction::kRechargeCancel) {
        item.Amount = t.BalanceDelta;
        // Unlike a recharge, the cash shows even without a gift. The gift is passed on with its
        // stored sign, so 200 can stand beside an amount of -1200.
        if (t.CashDelta != 0) item.Segments.push_back(Seg(Kind::kCash, t.CashDelta));
        if (gift != 0) item.Segments.push_back(Seg(Kind::kGift, gift));
    } else if (t.Type == TradeAction::kWithdrawal) {
        // The balance taken and the cash paid out can differ, such as -500 and -400; the balance
        // is then the amount and the cash a segment. Without a balance change the cash is the
        // amount.
        if (t.BalanceDelta != 0) {
            item.Amount = t.BalanceDelta;
            if (t.CashDelta != 0) item.Segments.push_back(Seg(Kind::kCash, t.CashDelta));
        } else {
            item.Amount = t.CashDelta;
        }
    } else if (t.Type == TradeAction::kTimesCardOpen) {
        item.Amount = t.CashDelta;
        if (!t.CardDesc.empty()) item.Segments.push_back(Seg(Kind::kCard, 0, t.CardDesc));
    } else if (t.Type == TradeAction::kTimesCardConsume) {
        item.Amount = t.CardDelta;
        if (!t.CardDesc.empty()) item.Segments.push_back(Seg(Kind::kTimesCard, 0, t.CardDesc));
    } else {
        // Any other type, such as an adjustment, shows its cash with no segments.
        item.Amount = t.CashDelta;
    }
    return item;
}

DashboardFeedItemResponse cardBillFeedItem(const model::Bill& b) {
    DashboardFeedItemResponse item;
    item.Key = "bill-" + std::to_string(b.ID);
    // The item is shown as a checkout although no trade stands behind it, so TradeID stays empty.
    item.Type = TradeAction(TradeAction::kConsume);
    item.CreatedAt = b.CreatedAt;
    item.MemberID = b.MemberID;
    item.Member = MemberOf(b.Member);
    item.BillID = b.ID;
    item.Amount = b.CardDeductAmt;
    if (b.TimesCardID != 0) {
        int64_t uses = 0;
        // Uses are quantities, not lines: two lines of 2 and 1 make 3. A sum of 0 adds no segment.
        for (const auto& line : b.Items) uses += line.Quantity;
        if (uses > 0) item.Segments.push_back({Kind(Kind::kTimes), 0, uses, {}, {}});
        if (!b.TimesCardDesc.empty()) item.Segments.push_back(Seg(Kind::kTimesCard, 0, b.TimesCardDesc));
    }
    return item;
}

std::vector<DashboardDayCashResponse> fillDailyTrend(const std::vector<repository::TradeDailyCash>& rows,
                                                     model::TimePoint firstDay) {
    std::map<std::string, int64_t> byDay;
    // Rows of the same day are added up. A day outside the window is never looked up and so drops
    // out.
    for (const auto& r : rows) byDay[r.Day] += r.CashDelta;
    std::vector<DashboardDayCashResponse> out;
    for (int i = 0; i < kTrendDays; ++i) {
        // Steps by calendar day, not by 24 hours, so each date comes once even when clocks change.
        auto day = model::AddCalendarDays(firstDay, i);
        if (!day) break;  // only at the far end of the representable years
        std::string date = model::FormatDate(*day);
        auto it = byDay.find(date);
        out.push_back({date, it == byDay.end() ? 0 : it->second});
    }
    return out;
}

// The sums run from today's midnight up to, but not including, the next. The bounds are computed
// once so that all queries cover the same day.
Result<DashboardSummaryResponse> DashboardService::Summary(model::TimePoint now) const {
    const model::TimePoint today = startOfDay(now);
    const model::TimePoint tomorrow = TL_TRY(model::AddCalendarDays(today, 1));
    // Six days back plus today makes seven.
    const model::TimePoint trendStart = TL_TRY(model::AddCalendarDays(today, -(kTrendDays - 1)));
    const std::string todayText = model::FormatDate(today);

    DashboardSummaryResponse s;
    s.CashByAction = TL_TRY(trades_->SumCashByAction(today, tomorrow));
    s.CashByChannel = fillChannelCash(TL_TRY(trades_->SumCashByActionChannel(today, tomorrow)));
    auto dayRows = TL_TRY(trades_->SumCashByDay(trendStart, tomorrow));
    auto bills = TL_TRY(bills_->CountNormalBetween(today, tomorrow));
    s.MemberTotal = TL_TRY(members_->CountAll());
    s.MemberNew = TL_TRY(members_->CountCreatedBetween(today, tomorrow));

    repository::TradeQuery tq;
    tq.Page = 1;
    tq.PageSize = kFeedSize;
    // The list queries take the day as text, with the same date at both ends, instead of time
    // points.
    tq.StartDate = tq.EndDate = todayText;
    auto recentTrades = TL_TRY(trades_->List(tq));
    repository::BillQuery bq;
    bq.Page = 1;
    bq.PageSize = kFeedSize;
    bq.StartDate = bq.EndDate = todayText;
    bq.Status = model::BillStatus(model::BillStatus::kNormal);
    bq.CardPaidOnly = true;
    auto recentBills = TL_TRY(bills_->List(bq));

    std::set<uint64_t> shownBills;
    for (const auto& t : recentTrades.Rows) {
        s.Recent.push_back(tradeFeedItem(t));
        // A card trade that names its bill already shows that use, so the bill is skipped below.
        // Other trade types do not hide their bill.
        if (t.Type == TradeAction::kTimesCardConsume && t.BillID) shownBills.insert(*t.BillID);
    }
    for (const auto& b : recentBills.Rows) {
        if (shownBills.contains(b.ID)) continue;
        s.Recent.push_back(cardBillFeedItem(b));
    }
    // Being stable, the sort keeps trades ahead of bills created at the same moment.
    std::stable_sort(s.Recent.begin(), s.Recent.end(),
                     [](const DashboardFeedItemResponse& a, const DashboardFeedItemResponse& b) {
                         return a.CreatedAt > b.CreatedAt;
                     });
    // Up to twelve items can be here. Cutting before the sort would drop bills newer than the
    // trades.
    if (s.Recent.size() > static_cast<size_t>(kFeedSize)) s.Recent.resize(kFeedSize);

    s.Trend = fillDailyTrend(dayRows, trendStart);
    s.BillCount = bills.Cnt;
    s.CardBillCount = bills.CardCount;
    s.ConsumeAmount = bills.ConsumeAmount();
    s.CardDeductAmount = bills.CardDeductSum;
    s.GiftDeductAmount = bills.GiftDeductSum;
    s.BalancePayAmount = bills.BalancePayAmount();
    s.BalancePayCount = bills.BalancePayCount;
    return s;
}

std::shared_ptr<DashboardService> NewDashboardService(std::shared_ptr<repository::TradeRepository> trades,
                                                      std::shared_ptr<repository::BillRepository> bills,
                                                      std::shared_ptr<repository::MemberRepository> members) {
    return std::make_shared<DashboardService>(std::move(trades), std::move(bills), std::move(members));
}

}  // namespace tellam::service
