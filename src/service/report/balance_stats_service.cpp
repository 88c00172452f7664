/*
 * Builds the stored-value report: a summary of balances, movements and daily trend for a range of
 * days, and a paged list of movements per member. Both entry points first normalise the requested
 * dates into a window, then read through the repositories. The summary combines figures for today
 * with ledger sums for the window and works backwards from the current balance to the closing and
 * opening ones.
 */
#include "service/report/balance_stats_service.h"

#include <algorithm>
#include <future>
#include <map>

#include "platform/sql/db.h"

namespace tellam::service {

using model::TradeAction;

Result<BalanceStatsSummaryResponse> BalanceStatsService::Summary(const BalanceStatsRequest& q,
                                                                 model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    // The members' balances are read beside the window's statements, on a
    // connection of the pool of its own (readers of the write-ahead log run
    // side by side), so that the screen waits for the longer part rather
    // than for their sum; it keeps to that connection from one call to the
    // next (ReadBeside), whose cache holds its pages. The whole ledger's total
    // is a checkpoint and a short tail, read here. A failure is still the
    // first one in the order the statements are listed.
    auto overviewRead = std::async(std::launch::async, [this] {
        platform::sql::ReadBeside beside;
        return members_->BalanceOverview();
    });
    // Runs first but is unwrapped last, so an error of any other read is reported before one from
    // here.
    auto ledgerSum = trades_->SumBalanceDeltaTotal();
    auto byTypeRows = trades_->SumBalanceByAction(range.Start, range.End);
    // Each statement from here on runs only if the one before it succeeded; otherwise it carries
    // that error along without touching the database.
    auto dayRows = byTypeRows ? trades_->SumBalanceByDay(range.Start, range.End)
                              : Result<std::vector<repository::TradeDailyBalance>>(Fail(byTypeRows.error()));
    auto consumeStat = dayRows ? trades_->StatBalanceConsume(range.Start, range.End)
                               : Result<repository::TradeBalanceConsumeStat>(Fail(dayRows.error()));
    auto laterSum = consumeStat ? trades_->SumBalanceDeltaSince(range.End) : Result<int64_t>(Fail(consumeStat.error()));
    // Waits for the parallel read before any result is unwrapped, so no error return below happens
    // while it is still running.
    auto overviewRow = overviewRead.get();
    auto byType = TL_TRY(std::move(byTypeRows));
    auto days = TL_TRY(std::move(dayRows));
    auto consume = TL_TRY(std::move(consumeStat));
    auto overview = TL_TRY(std::move(overviewRow));
    const int64_t current = overview.Total;
    const int64_t later = TL_TRY(std::move(laterSum));
    const int64_t ledger = TL_TRY(std::move(ledgerSum));

    std::map<std::string, repository::TradeBalanceActionSum> t;
    BalanceStatsSummaryResponse s;
    for (const auto& r : byType) {
        // Every type counts towards the net change, including any that has no figure of its own
        // below.
        s.NetChange += r.BalanceDelta;
        t[r.Type.str()] = r;
    }
    // A type without trades in the window gets an empty row from the map, so its figures come out
    // as 0.
    auto of = [&](std::string_view type) { return t[std::string(type)]; };
    const auto R = of(TradeAction::kRecharge), RC = of(TradeAction::kRechargeCancel), C = of(TradeAction::kConsume),
               F = of(TradeAction::kRefund), CC = of(TradeAction::kConsumeCancel), W = of(TradeAction::kWithdrawal);

    s.StartDate = range.StartDate;
    s.EndDate = range.EndDate;
    // Worked back from now: with 1000 today and +200 moved after the window, it closed at 800; a
    // net change of +300 inside it means it opened at 500.
    s.ClosingBalance = current - later;
    s.OpeningBalance = s.ClosingBalance - s.NetChange;
    s.CurrentTotalBalance = current;
    s.Reconciled = current == ledger;
    // Deltas carry their sign, so a cancel is added: +500 and -200 give 300. Gift amounts of
    // cancels are subtracted instead: 50 and 20 give 30.
    s.RechargeBalance = R.BalanceDelta + RC.BalanceDelta;
    s.RechargeCash = R.CashDelta + RC.CashDelta;
    s.RechargeGift = R.GiftAmt - RC.GiftAmt;
    s.RechargeCount = R.Cnt;
    // Consumption lowers the balance, so a delta of -80 is shown as 80; withdrawals are turned
    // round the same way.
    s.ConsumeBalance = -C.BalanceDelta;
    s.ConsumeTradeCount = consume.TradeCount;
    s.ConsumeMemberCount = consume.MemberCount;
    s.RefundBalance = F.BalanceDelta;
    s.RefundCount = F.Cnt;
    s.ConsumeCancelBalance = CC.BalanceDelta;
    s.ConsumeCancelCount = CC.Cnt;
    s.RechargeCancelBalance = RC.BalanceDelta;
    s.RechargeCancelCount = RC.Cnt;
    s.WithdrawalBalance = -W.BalanceDelta;
    s.WithdrawalCount = W.Cnt;
    s.MemberTotal = overview.Members;
    s.BalanceMemberCount = overview.Positive;

    // The pointers refer to rows inside days, which must stay unchanged until the trend is built.
    std::map<std::string, const repository::TradeDailyBalance*> byDay;
    for (const auto& d : days) byDay.emplace(d.Day, &d);
    for (auto& date : DaysOf(range.Start, range.End)) {
        // The date is moved into d first, so the lookup below has to use d.Date and not date.
        BalanceStatsDayResponse d{std::move(date), 0, 0, 0};
        if (auto it = byDay.find(d.Date); it != byDay.end()) {
            d.RechargeDelta = it->second->RechargeDelta;
            d.ConsumeDelta = it->second->ConsumeDelta;
            d.NetDelta = it->second->NetDelta;
        }
        s.Trend.push_back(std::move(d));
    }
    s.BalanceBuckets = std::move(overview.Buckets);
    return s;
}

Result<BalanceStatsMemberPageResponse> BalanceStatsService::MemberPage(const BalanceStatsMemberPageRequest& q,
                                                                      model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    repository::BalanceMemberQuery mq;
    mq.Start = range.Start;
    mq.End = range.End;
    mq.Page = q.Page < 1 ? 1 : q.Page;
    // A size of 0 becomes 10 and 250 becomes 100, which bounds the rows of one request.
    mq.PageSize = q.PageSize < 1 ? 10 : std::min<int64_t>(q.PageSize, 100);
    mq.Keyword = q.Keyword;
    auto rows = TL_TRY(trades_->SumBalanceByMemberPage(mq));
    return BalanceStatsMemberPageResponse{rows.Total, std::move(rows.Rows)};
}

std::shared_ptr<BalanceStatsService> NewBalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                                                            std::shared_ptr<repository::MemberRepository> members) {
    return std::make_shared<BalanceStatsService>(std::move(trades), std::move(members));
}

}  // namespace tellam::service
