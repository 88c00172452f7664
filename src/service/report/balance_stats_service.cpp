#include "service/report/balance_stats_service.h"

#include <algorithm>
#include <map>

namespace tellam::service {

using model::TradeAction;

Result<BalanceStatsSummary> BalanceStatsService::Summary(const BalanceStatsQuery& q, model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    auto byType = TL_TRY(trades_->SumBalanceByAction(range.Start, range.End));
    auto days = TL_TRY(trades_->SumBalanceByDay(range.Start, range.End));
    auto consume = TL_TRY(trades_->StatBalanceConsume(range.Start, range.End));
    const int64_t current = TL_TRY(members_->SumBalance());
    const int64_t positive = TL_TRY(members_->CountBalancePositive());
    const int64_t all = TL_TRY(members_->CountAll());
    auto buckets = TL_TRY(members_->BalanceBuckets());
    const int64_t later = TL_TRY(trades_->SumBalanceDeltaSince(range.End));
    const int64_t ledger = TL_TRY(trades_->SumBalanceDeltaTotal());

    std::map<std::string, repository::TradeBalanceActionSum> t;
    BalanceStatsSummary s;
    for (const auto& r : byType) {
        s.NetChange += r.BalanceDelta;
        t[r.Type.str()] = r;
    }
    auto of = [&](std::string_view type) { return t[std::string(type)]; };
    const auto R = of(TradeAction::kRecharge), RC = of(TradeAction::kRechargeCancel), C = of(TradeAction::kConsume),
               F = of(TradeAction::kRefund), CC = of(TradeAction::kConsumeCancel), W = of(TradeAction::kWithdrawal);

    s.StartDate = range.StartDate;
    s.EndDate = range.EndDate;
    s.ClosingBalance = current - later;
    s.OpeningBalance = s.ClosingBalance - s.NetChange;
    s.CurrentTotalBalance = current;
    s.Reconciled = current == ledger;
    s.RechargeBalance = R.BalanceDelta + RC.BalanceDelta;
    s.RechargeCash = R.CashDelta + RC.CashDelta;
    s.RechargeGift = R.GiftAmt - RC.GiftAmt;
    s.RechargeCount = R.Cnt;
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
    s.MemberTotal = all;
    s.BalanceMemberCount = positive;

    std::map<std::string, const repository::TradeDailyBalance*> byDay;
    for (const auto& d : days) byDay.emplace(d.Day, &d);
    for (auto& date : DaysOf(range.Start, range.End)) {
        BalanceStatsDay d{std::move(date), 0, 0, 0};
        if (auto it = byDay.find(d.Date); it != byDay.end()) {
            d.RechargeDelta = it->second->RechargeDelta;
            d.ConsumeDelta = it->second->ConsumeDelta;
            d.NetDelta = it->second->NetDelta;
        }
        s.Trend.push_back(std::move(d));
    }
    for (auto name : kBalanceBuckets) {
        auto it = std::find_if(buckets.begin(), buckets.end(),
                               [&](const repository::MemberBalanceBucket& b) { return b.Bucket == name; });
        s.BalanceBuckets.push_back(
            {std::string(name), it == buckets.end() ? 0 : it->Cnt, it == buckets.end() ? 0 : it->Amount});
    }
    return s;
}

Result<BalanceStatsMemberPage> BalanceStatsService::MemberPage(const BalanceStatsMemberQuery& q,
                                                               model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    repository::BalanceMemberQuery mq;
    mq.Start = range.Start;
    mq.End = range.End;
    mq.Page = q.Page < 1 ? 1 : q.Page;
    mq.PageSize = q.PageSize < 1 ? 10 : std::min<int64_t>(q.PageSize, 100);
    mq.Keyword = q.Keyword;
    auto rows = TL_TRY(trades_->SumBalanceByMemberPage(mq));
    BalanceStatsMemberPage page;
    page.Total = rows.Total;
    page.List.reserve(rows.Rows.size());
    for (auto& r : rows.Rows) {
        page.List.push_back({r.MemberID, std::move(r.Nickname), std::move(r.Phone), r.MemberDeleted != 0,
                             r.CurrentBalance, r.NetDelta, r.RechargeDelta, r.GiftDelta, r.ConsumeDelta,
                             r.RefundDelta, r.ConsumeCancelDelta, r.RechargeCancelDelta, r.WithdrawalDelta,
                             r.TradeCount, std::move(r.LastTradeAt)});
    }
    return page;
}

std::shared_ptr<BalanceStatsService> NewBalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                                                            std::shared_ptr<repository::MemberRepository> members) {
    return std::make_shared<BalanceStatsService>(std::move(trades), std::move(members));
}

}  // namespace tellam::service
