#include "controller/report/report_controllers.h"

#include "base/text.h"
#include "controller/binding.h"
#include "model/times_card_rules.h"

namespace tellam::controller {

namespace {

std::vector<CashStatsChannelResponse> Channels(const std::vector<service::CashStatsChannel>& in) {
    std::vector<CashStatsChannelResponse> out;
    out.reserve(in.size());
    for (const auto& c : in) out.push_back({c.PayChannel, c.Income, c.Expense, c.Net, c.TradeCount});
    return out;
}

std::vector<CashStatsActionResponse> Actions(const std::vector<service::CashStatsAction>& in) {
    std::vector<CashStatsActionResponse> out;
    out.reserve(in.size());
    for (const auto& a : in) out.push_back({a.Type, a.Amount, a.TradeCount});
    return out;
}

// The service's member query from a page request: the dates as sent, the
// keyword trimmed.
template <class Query, class Request>
Query MemberQueryOf(const Request& req) {
    Query q;
    q.StartDate = req.StartDate;
    q.EndDate = req.EndDate;
    q.Page = req.Page;
    q.PageSize = req.PageSize;
    q.Keyword = base::TrimSpace(req.Keyword);
    return q;
}

}  // namespace

DashboardFeedItemResponse toDashboardFeedItemResponse(const service::DashboardFeedItem& item) {
    DashboardFeedItemResponse r;
    r.Key = item.Key;
    r.Type = item.Type.str();
    r.CreatedAt = item.At;
    r.MemberID = item.MemberID;
    if (item.Member) r.Member = {item.Member->ID, item.Member->Nickname, item.Member->Phone};
    r.TradeID = item.TradeID;
    r.BillID = item.BillID;
    r.Amount = item.Amount;
    for (const auto& s : item.Segments) {
        DashboardFeedSegmentResponse seg{s.Kind, s.Amount, s.Count, {}, {}};
        if (!s.Text.empty()) {
            auto parts = model::timesCardDisplayParts(0, s.Text);
            if (parts.Name.empty()) {
                seg.Name = s.Text;
            } else {
                seg.Name = std::move(parts.Name);
                seg.Detail = std::move(parts.Detail);
            }
        }
        r.Segments.push_back(std::move(seg));
    }
    return r;
}

Result<DashboardSummaryResponse> DashboardController::Summary() const {
    TL_TRY(guard_->RequireLogin());
    auto s = TL_TRY(dashboard_->Summary(clock_.Now()));
    DashboardSummaryResponse r;
    for (const auto& a : s.CashByAction) r.CashByAction.push_back({a.Type.str(), a.CashDelta, a.Cnt});
    for (const auto& c : s.CashByChannel) r.CashByChannel.push_back({c.PayChannel.str(), c.CashDelta, c.Cnt});
    for (const auto& d : s.Trend) r.Trend.push_back({d.Date, d.CashDelta});
    r.BillCount = s.BillCount;
    r.CardBillCount = s.CardBillCount;
    r.ConsumeAmount = s.ConsumeAmount;
    r.CardDeductAmount = s.CardDeductAmount;
    r.GiftDeductAmount = s.GiftDeductAmount;
    r.BalancePayAmount = s.BalancePayAmount;
    r.BalancePayCount = s.BalancePayCount;
    r.MemberTotal = s.MemberTotal;
    r.MemberNew = s.MemberNew;
    for (const auto& item : s.Recent) r.Recent.push_back(toDashboardFeedItemResponse(item));
    return r;
}

Result<CashStatsSummaryResponse> CashStatsController::Summary(CashStatsRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    auto s = TL_TRY(stats_->Summary({req.StartDate, req.EndDate}, clock_.Now()));
    CashStatsSummaryResponse r;
    r.StartDate = s.StartDate;
    r.EndDate = s.EndDate;
    r.Income = s.Income;
    r.Expense = s.Expense;
    r.NetCash = s.NetCash;
    r.IncomeCount = s.IncomeCount;
    r.ExpenseCount = s.ExpenseCount;
    r.MemberCount = s.MemberCount;
    r.Guest = {s.Guest.Income, s.Guest.Expense, s.Guest.Net, s.Guest.TradeCount};
    r.GuestChannels = Channels(s.GuestChannels);
    r.Channels = Channels(s.Channels);
    r.IncomeItems = Actions(s.IncomeItems);
    r.ExpenseItems = Actions(s.ExpenseItems);
    for (const auto& d : s.Trend) r.Trend.push_back({d.Date, d.Income, d.Expense, d.Net});
    return r;
}

Result<CashStatsMemberPageResponse> CashStatsController::MemberPage(CashStatsMemberPageRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    auto page = TL_TRY(stats_->MemberPage(MemberQueryOf<service::CashStatsMemberQuery>(req), clock_.Now()));
    CashStatsMemberPageResponse r;
    r.Total = page.Total;
    for (const auto& m : page.List) {
        r.List.push_back({m.MemberID, m.Nickname, m.Phone, m.MemberDeleted, m.Income, m.Expense, m.Net, m.TradeCount,
                          m.LastTradeAt, Channels(m.Channels)});
    }
    return r;
}

Result<BalanceStatsSummaryResponse> BalanceStatsController::Summary(BalanceStatsRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    auto s = TL_TRY(stats_->Summary({req.StartDate, req.EndDate}, clock_.Now()));
    BalanceStatsSummaryResponse r;
    r.StartDate = s.StartDate;
    r.EndDate = s.EndDate;
    r.OpeningBalance = s.OpeningBalance;
    r.NetChange = s.NetChange;
    r.ClosingBalance = s.ClosingBalance;
    r.CurrentTotalBalance = s.CurrentTotalBalance;
    r.Reconciled = s.Reconciled;
    r.RechargeBalance = s.RechargeBalance;
    r.RechargeCash = s.RechargeCash;
    r.RechargeGift = s.RechargeGift;
    r.RechargeCount = s.RechargeCount;
    r.ConsumeBalance = s.ConsumeBalance;
    r.ConsumeTradeCount = s.ConsumeTradeCount;
    r.ConsumeMemberCount = s.ConsumeMemberCount;
    r.RefundBalance = s.RefundBalance;
    r.RefundCount = s.RefundCount;
    r.ConsumeCancelBalance = s.ConsumeCancelBalance;
    r.ConsumeCancelCount = s.ConsumeCancelCount;
    r.RechargeCancelBalance = s.RechargeCancelBalance;
    r.RechargeCancelCount = s.RechargeCancelCount;
    r.WithdrawalBalance = s.WithdrawalBalance;
    r.WithdrawalCount = s.WithdrawalCount;
    r.MemberTotal = s.MemberTotal;
    r.BalanceMemberCount = s.BalanceMemberCount;
    for (const auto& d : s.Trend) r.Trend.push_back({d.Date, d.RechargeDelta, d.ConsumeDelta, d.NetDelta});
    for (const auto& b : s.BalanceBuckets) r.BalanceBuckets.push_back({b.Bucket, b.Count, b.Amount});
    return r;
}

Result<BalanceStatsMemberPageResponse> BalanceStatsController::MemberPage(BalanceStatsMemberPageRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    auto page = TL_TRY(stats_->MemberPage(MemberQueryOf<service::BalanceStatsMemberQuery>(req), clock_.Now()));
    BalanceStatsMemberPageResponse r;
    r.Total = page.Total;
    for (const auto& m : page.List) {
        r.List.push_back({m.MemberID, m.Nickname, m.Phone, m.MemberDeleted, m.CurrentBalance, m.NetDelta,
                          m.RechargeDelta, m.GiftDelta, m.ConsumeDelta, m.RefundDelta, m.ConsumeCancelDelta,
                          m.RechargeCancelDelta, m.WithdrawalDelta, m.TradeCount, m.LastTradeAt});
    }
    return r;
}

std::shared_ptr<DashboardController> NewDashboard(std::shared_ptr<service::DashboardService> dashboard,
                                                  std::shared_ptr<const Guard> guard, const base::Clock& clock) {
    return std::make_shared<DashboardController>(std::move(dashboard), std::move(guard), clock);
}

std::shared_ptr<CashStatsController> NewCashStats(std::shared_ptr<service::CashStatsService> stats,
                                                  std::shared_ptr<const Guard> guard,
                                                  std::shared_ptr<const infra::validator::Validator> validator,
                                                  const base::Clock& clock) {
    return std::make_shared<CashStatsController>(std::move(stats), std::move(guard), std::move(validator), clock);
}

std::shared_ptr<BalanceStatsController> NewBalanceStats(std::shared_ptr<service::BalanceStatsService> stats,
                                                        std::shared_ptr<const Guard> guard,
                                                        std::shared_ptr<const infra::validator::Validator> validator,
                                                        const base::Clock& clock) {
    return std::make_shared<BalanceStatsController>(std::move(stats), std::move(guard), std::move(validator), clock);
}

platform::shell::BoundService BindDashboard(std::shared_ptr<DashboardController> c) {
    platform::shell::BoundService s("Dashboard");
    BindMethod(s, "Summary", c, &DashboardController::Summary);
    return s;
}

platform::shell::BoundService BindCashStats(std::shared_ptr<CashStatsController> c) {
    platform::shell::BoundService s("CashStats");
    BindMethod(s, "Summary", c, &CashStatsController::Summary);
    BindMethod(s, "MemberPage", c, &CashStatsController::MemberPage);
    return s;
}

platform::shell::BoundService BindBalanceStats(std::shared_ptr<BalanceStatsController> c) {
    platform::shell::BoundService s("BalanceStats");
    BindMethod(s, "Summary", c, &BalanceStatsController::Summary);
    BindMethod(s, "MemberPage", c, &BalanceStatsController::MemberPage);
    return s;
}

}  // namespace tellam::controller
