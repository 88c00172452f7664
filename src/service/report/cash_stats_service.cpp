/*
 * Turns cash sums already grouped by the trade repository into two answers for a range of days: a
 * summary, and a page of members with their channels. Both first normalise the dates into one
 * range and pass it to every query, so their figures cover the same days. The fill functions
 * depend only on their arguments; they start from zeroed fixed entries or from the days of the
 * range, then add the rows. The summary is returned only if its split by channel adds up to the
 * separately queried totals, while the member page needs its first query's ids for the second.
 */
#include "service/report/cash_stats_service.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace tellam::service {

using model::TradeAction;
using repository::TradeActionChannelSum;

namespace {

// These lists only fix which items appear, and in what order, even with no trades. They do not
// decide the side of a row: fillCashStatsActions goes by the sign of the sum.
constexpr std::array<std::string_view, 3> kIncomeTypes{TradeAction::kRecharge, TradeAction::kConsume,
                                                       TradeAction::kTimesCardOpen};
constexpr std::array<std::string_view, 4> kExpenseTypes{TradeAction::kRefund, TradeAction::kConsumeCancel,
                                                        TradeAction::kRechargeCancel, TradeAction::kWithdrawal};

// The entry of `key` in a list that starts with the fixed keys; a new key
// goes to the end, in the order it is first met.
template <class T, class Key>
T& EntryOf(std::vector<T>& list, const Key& key, Key T::*field) {
    // The search is linear, which suits these short lists. The reference returned points into the
    // vector, so it must not be kept across another call, which may append and reallocate.
    auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.*field == key; });
    if (it != list.end()) return *it;
    // Value-initialised, so a plain numeric total starts at 0 and the caller can add to it at
    // once.
    T e{};
    e.*field = key;
    list.push_back(std::move(e));
    return list.back();
}

std::vector<CashStatsChannelResponse> FixedChannels() {
    std::vector<CashStatsChannelResponse> out;
    for (auto ch : model::PayChannel::kValues) out.push_back({model::PayChannel(ch), 0, 0, 0, 0});
    return out;
}

template <size_t N>
std::vector<CashStatsActionResponse> FixedActions(const std::array<std::string_view, N>& types) {
    std::vector<CashStatsActionResponse> out;
    for (auto t : types) out.push_back({TradeAction(t), 0, 0});
    return out;
}

}  // namespace

std::vector<CashStatsChannelResponse> fillCashStatsChannels(const std::vector<TradeActionChannelSum>& rows) {
    auto out = FixedChannels();
    for (const auto& r : rows) {
        // A group that sums to 0 adds neither an amount nor a count, and creates no entry for its
        // channel.
        if (r.CashDelta == 0) continue;
        // Normalised before the lookup, so that values with the same normal form share one entry
        // instead of appending a second.
        auto& c = EntryOf(out, r.PayChannel.Normalize(), &CashStatsChannelResponse::Channel);
        // Expenses are kept as magnitudes. Rows of 500 and -200 in one channel give Income 500 and
        // Expense 200, and the loop below makes Net 300.
        if (r.CashDelta > 0) c.Income += r.CashDelta;
        else c.Expense += -r.CashDelta;
        c.Count += r.Cnt;
    }
    // Several rows can feed one channel, so the net is taken only once all of them are in.
    for (auto& c : out) c.Net = c.Income - c.Expense;
    return out;
}

std::pair<std::vector<CashStatsActionResponse>, std::vector<CashStatsActionResponse>> fillCashStatsActions(
    const std::vector<TradeActionChannelSum>& rows) {
    auto income = FixedActions(kIncomeTypes);
    auto expense = FixedActions(kExpenseTypes);
    for (const auto& r : rows) {
        if (r.CashDelta == 0) continue;
        // The sign picks the list, so one type can appear on both sides. A refund row with a
        // positive sum, for instance, is appended to the income items after the three fixed ones.
        auto& side = r.CashDelta > 0 ? income : expense;
        auto& a = EntryOf(side, r.Type, &CashStatsActionResponse::Action);
        a.Amount += r.CashDelta > 0 ? r.CashDelta : -r.CashDelta;
        a.Count += r.Cnt;
    }
    return {std::move(income), std::move(expense)};
}

std::vector<CashStatsDayResponse> fillCashStatsTrend(const std::vector<repository::TradeDailyCashSplit>& rows,
                                                     model::TimePoint start, model::TimePoint end) {
    std::map<std::string, const repository::TradeDailyCashSplit*> byDay;
    // The map points into `rows`, which outlives it. Should a day occur twice, emplace keeps the
    // first row.
    for (const auto& r : rows) byDay.emplace(r.Day, &r);
    std::vector<CashStatsDayResponse> out;
    for (auto& date : DaysOf(start, end)) {
        CashStatsDayResponse d{std::move(date), 0, 0, 0};
        // The date has been moved into `d`, so the lookup must use `d.Date`. A day without a row
        // stays in the trend with zeros, leaving no gap.
        if (auto it = byDay.find(d.Date); it != byDay.end()) {
            d.Income = it->second->Income;
            d.Expense = it->second->Expense;
        }
        d.Net = d.Income - d.Expense;
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<CashStatsChannelResponse> fillMemberCashChannels(
    const std::vector<repository::CashMemberChannelRow>& rows) {
    auto out = FixedChannels();
    for (const auto& r : rows) {
        auto& c = EntryOf(out, r.PayChannel.Normalize(), &CashStatsChannelResponse::Channel);
        // These rows carry income and expense apart, both added as they are, so unlike in
        // fillCashStatsChannels no sign is tested.
        c.Income += r.Income;
        c.Expense += r.Expense;
        c.Count += r.TradeCount;
    }
    for (auto& c : out) c.Net = c.Income - c.Expense;
    return out;
}

Result<CashStatsSummaryResponse> CashStatsService::Summary(const CashStatsRequest& q, model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    auto typeChannel = TL_TRY(trades_->SumCashByActionChannel(range.Start, range.End));
    auto overview = TL_TRY(trades_->SumCashOverview(range.Start, range.End));
    auto days = TL_TRY(trades_->SumCashByDaySplit(range.Start, range.End));
    // Member id 0 stands for the guests, whose channels are answered apart from the overall ones.
    auto guestChannels = TL_TRY(trades_->SumCashChannelByMembers(range.Start, range.End, {0}));

    CashStatsSummaryResponse s;
    s.Channels = fillCashStatsChannels(typeChannel);
    std::tie(s.IncomeItems, s.ExpenseItems) = fillCashStatsActions(typeChannel);
    int64_t channelIncome = 0, channelExpense = 0;
    for (const auto& c : s.Channels) {
        channelIncome += c.Income;
        channelExpense += c.Expense;
    }
    // Both sides must agree exactly. If one type took 500 and paid out 200 in a channel, its row
    // holds 300, and an overview income of 500 then fails the request.
    if (channelIncome != overview.Income || channelExpense != overview.Expense) {
        return Fail(ErrCashStatsChannelMismatch);
    }
    s.GuestChannels = fillMemberCashChannels(guestChannels);
    s.Trend = fillCashStatsTrend(days, range.Start, range.End);
    s.StartDate = range.StartDate;
    s.EndDate = range.EndDate;
    s.Income = overview.Income;
    s.Expense = overview.Expense;
    s.NetCash = overview.Income - overview.Expense;
    s.IncomeCount = overview.IncomeCount;
    s.ExpenseCount = overview.ExpenseCount;
    s.MemberCount = overview.MemberCount;
    s.Guest = {overview.GuestIncome, overview.GuestExpense, overview.GuestIncome - overview.GuestExpense,
               overview.GuestIncomeCount + overview.GuestExpenseCount};
    return s;
}

Result<CashStatsMemberPageResponse> CashStatsService::MemberPage(const CashStatsMemberPageRequest& q,
                                                                model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    repository::CashMemberQuery mq;
    mq.Start = range.Start;
    mq.End = range.End;
    mq.Page = q.Page < 1 ? 1 : q.Page;
    // A size of 0 becomes 10 and one of 250 becomes 100, whatever the request held.
    mq.PageSize = q.PageSize < 1 ? 10 : std::min<int64_t>(q.PageSize, 100);
    mq.Keyword = q.Keyword;
    auto rows = TL_TRY(trades_->SumCashByMemberPage(mq));

    std::vector<uint64_t> ids;
    ids.reserve(rows.Rows.size());
    // Only the members of this page are asked for, so the channel query does not grow with the
    // total.
    for (const auto& r : rows.Rows) ids.push_back(r.MemberID);
    auto channelRows = TL_TRY(trades_->SumCashChannelByMembers(range.Start, range.End, ids));
    std::map<uint64_t, std::vector<repository::CashMemberChannelRow>> byMember;
    for (auto& c : channelRows) byMember[c.MemberID].push_back(std::move(c));

    CashStatsMemberPageResponse page;
    page.Total = rows.Total;
    page.List.reserve(rows.Rows.size());
    for (auto& r : rows.Rows) {
        // For a member without channel rows, operator[] yields an empty vector and the fixed
        // channels come out as zeros. This must stay ahead of the move of `r`, which gives the row
        // away.
        auto channels = fillMemberCashChannels(byMember[r.MemberID]);
        page.List.push_back({std::move(r), std::move(channels)});
    }
    return page;
}

std::shared_ptr<CashStatsService> NewCashStatsService(std::shared_ptr<repository::TradeRepository> trades) {
    return std::make_shared<CashStatsService>(std::move(trades));
}

}  // namespace tellam::service
