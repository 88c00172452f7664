/*
 * Gathers the cash, bill, recharge and withdrawal figures of a period, for the whole shop or for
 * one member, and ranks item sales. The public methods pass through one range check that turns two
 * inclusive days into a half-open window. The shop and member summaries share one private method,
 * in which member 0 stands for the shop; the two take their trade and bill figures from different
 * queries and then join for the cash totals, recharges and withdrawals.
 */
#include "service/report/business_summary_service.h"

#include <map>

#include "service/member/member_service.h"
#include "service/report/stats_range.h"

namespace tellam::service {

namespace {

constexpr int64_t kDefaultItemLimit = 20;
constexpr int64_t kMaxItemLimit = 50;

// Every day of the window, those without a trade at 0.
void fillDailyCash(BusinessSummary& s, const SummaryWindow& w, const std::vector<repository::TradeDailyCash>& rows) {
    std::map<std::string, int64_t> byDay;
    // Adds rather than assigns, so several rows for one day are summed.
    for (const auto& r : rows) byDay[r.Day] += r.CashDelta;
    for (auto& day : DaysOf(w.Start, w.End)) {
        const auto it = byDay.find(day);
        // The amount is taken before day is moved into the result below, as the lookup still needs
        // the string.
        const int64_t cash = it == byDay.end() ? 0 : it->second;
        s.DailyCash.push_back({std::move(day), cash});
    }
}

void fillBills(BusinessSummary& s, const repository::BillCountStat& bills) {
    s.BillCount = bills.Cnt;
    s.CardBillCount = bills.CardCount;
    s.CashPayCents = bills.CashPaySum;
    s.BalancePayCents = bills.BalancePayAmount();
    s.CardDeductCents = bills.CardDeductSum;
    s.GiftDeductCents = bills.GiftDeductSum;
    s.BalancePayBills = bills.BalancePayCount;
    s.ConsumeAmountCents = bills.ConsumeAmount();
}

}  // namespace

Result<SummaryWindow> normalizeSummaryRange(const BusinessSummaryQuery& q) {
    // A default time point means the date was not given. This is tested before the order of the
    // dates, so a missing end is not reported as a reversed range.
    if (q.Start == model::TimePoint{} || q.End == model::TimePoint{}) return Fail(ErrSummaryRangeEmpty);
    // Equal dates pass and give a window of one day.
    if (q.End < q.Start) return Fail(ErrSummaryRangeReversed);
    // The end is exclusive: 1 to 31 March gives a window up to midnight of 1 April, which takes in
    // all of the 31st.
    return SummaryWindow{q.Start, TL_TRY(model::AddCalendarDays(q.End, 1))};
}

Result<BusinessSummary> BusinessSummaryService::Summary(const BusinessSummaryQuery& q) const { return summary(q, 0); }

Result<BusinessSummary> BusinessSummaryService::MemberSummary(uint64_t memberID, const BusinessSummaryQuery& q) const {
    // 0 would select the shop's figures in summary(), so it is refused here before a member's
    // report could show them.
    if (memberID == 0) return Fail(ErrMemberNotFound);
    return summary(q, memberID);
}

Result<BusinessSummary> BusinessSummaryService::summary(const BusinessSummaryQuery& q, uint64_t memberID) const {
    const auto w = TL_TRY(normalizeSummaryRange(q));
    BusinessSummary s;
    // The labels come from the query and not from the window, whose end is already the day after
    // the last one.
    s.StartDate = model::FormatDate(q.Start);
    s.EndDate = model::FormatDate(q.End);

    if (memberID == 0) {
        auto f = TL_TRY(trades_->SumShopSummary(w.Start, w.End));
        s.CashByAction = std::move(f.CashByAction);
        s.CashByChannel = std::move(f.CashByChannel);
        fillDailyCash(s, w, f.DailyCash);
        fillBills(s, f.NormalBills);
        s.RefundBillCount = f.RefundBillCount;
        s.RefundAmountCents = f.RefundSum;
        s.CanceledBillCount = f.CanceledBillCount;
        s.CanceledBillAmountCents = f.CanceledPaidSum;
        // New members and the daily cash are filled only for the shop; a member's summary leaves
        // them at 0 and empty.
        s.NewMembers = TL_TRY(members_->CountCreatedBetween(w.Start, w.End));
    } else {
        // A member's trades and bills are few, found by the member's index.
        s.CashByAction = TL_TRY(trades_->SumCashByActionByMember(memberID, w.Start, w.End));
        s.CashByChannel = TL_TRY(trades_->SumCashByActionChannelByMember(memberID, w.Start, w.End));
        fillBills(s, TL_TRY(bills_->CountNormalByMemberBetween(memberID, w.Start, w.End)));
        // Only refunded and cancelled bills are picked out here, as the normal ones were filled in
        // above. A status without a row leaves its figures at 0.
        for (const auto& st : TL_TRY(bills_->SumByStatusBetween(w.Start, w.End, memberID))) {
            if (st.Status == model::BillStatus::kRefund) {
                s.RefundBillCount = st.Cnt;
                s.RefundAmountCents = st.RefundSum;
            } else if (st.Status == model::BillStatus::kCanceled) {
                s.CanceledBillCount = st.Cnt;
                s.CanceledBillAmountCents = st.PaidSum;
            }
        }
    }
    // The sign of each action's total decides the side, not that of single trades. Totals of +900
    // and -200 give income 900, expense -200 and net 700, so the expense stays negative and net is
    // the sum of the two.
    for (const auto& r : s.CashByAction) {
        s.CashNetCents += r.CashDelta;
        (r.CashDelta < 0 ? s.CashExpenseCents : s.CashIncomeCents) += r.CashDelta;
    }

    // From here on both kinds of summary use the same queries, with memberID passed on as it is, 0
    // for the shop. Normal and cancelled recharges are read apart, so the cancelled ones are not
    // part of RechargeCount.
    auto normal = TL_TRY(recharges_->SumBetween(w.Start, w.End, memberID, model::RechargeStatus::kNormal));
    s.RechargeCount = normal.Cnt;
    s.RechargeAmountCents = normal.RechargeAmt;
    s.GiftAmountCents = normal.GiftAmt;
    auto canceled = TL_TRY(recharges_->SumBetween(w.Start, w.End, memberID, model::RechargeStatus::kCanceled));
    s.CanceledRechargeCount = canceled.Cnt;
    s.CanceledRechargeAmountCents = canceled.RechargeAmt;
    auto out = TL_TRY(withdrawals_->SumBetween(w.Start, w.End, memberID));
    s.WithdrawalCount = out.Cnt;
    s.WithdrawalDeductCents = out.DeductAmt;
    s.WithdrawalCashCents = out.CashAmt;
    return s;
}

Result<std::vector<repository::BillItemSalesRow>> BusinessSummaryService::ItemSales(const BusinessSummaryQuery& q,
                                                                                    int64_t limit) const {
    const auto w = TL_TRY(normalizeSummaryRange(q));
    // The default comes before the cap, and both before the query, so the repository gets a limit
    // from 1 to 50.
    if (limit <= 0) limit = kDefaultItemLimit;
    if (limit > kMaxItemLimit) limit = kMaxItemLimit;
    return bills_->SumItemSalesBetween(w.Start, w.End, limit);
}

std::shared_ptr<BusinessSummaryService> NewBusinessSummaryService(
    std::shared_ptr<repository::BillRepository> bills, std::shared_ptr<repository::RechargeRepository> recharges,
    std::shared_ptr<repository::WithdrawalRepository> withdrawals, std::shared_ptr<repository::TradeRepository> trades,
    std::shared_ptr<repository::MemberRepository> members) {
    return std::make_shared<BusinessSummaryService>(std::move(bills), std::move(recharges), std::move(withdrawals),
                                                    std::move(trades), std::move(members));
}

}  // namespace tellam::service
