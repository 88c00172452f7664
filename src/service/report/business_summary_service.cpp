#include "service/report/business_summary_service.h"

#include <map>

#include "service/member/member_service.h"
#include "service/report/stats_range.h"

namespace tellam::service {

namespace {

constexpr int64_t kDefaultItemLimit = 20;
constexpr int64_t kMaxItemLimit = 50;

}  // namespace

Result<SummaryWindow> normalizeSummaryRange(const BusinessSummaryQuery& q) {
    if (q.Start == model::TimePoint{} || q.End == model::TimePoint{}) return Fail(ErrSummaryRangeEmpty);
    if (q.End < q.Start) return Fail(ErrSummaryRangeReversed);
    return SummaryWindow{q.Start, TL_TRY(model::AddCalendarDays(q.End, 1))};
}

Result<BusinessSummary> BusinessSummaryService::Summary(const BusinessSummaryQuery& q) const { return summary(q, 0); }

Result<BusinessSummary> BusinessSummaryService::MemberSummary(uint64_t memberID, const BusinessSummaryQuery& q) const {
    if (memberID == 0) return Fail(ErrMemberNotFound);
    return summary(q, memberID);
}

Result<BusinessSummary> BusinessSummaryService::summary(const BusinessSummaryQuery& q, uint64_t memberID) const {
    const auto w = TL_TRY(normalizeSummaryRange(q));
    BusinessSummary s;
    s.StartDate = model::FormatDate(q.Start);
    s.EndDate = model::FormatDate(q.End);

    s.CashByAction = TL_TRY(memberID == 0 ? trades_->SumCashByAction(w.Start, w.End)
                                          : trades_->SumCashByActionByMember(memberID, w.Start, w.End));
    for (const auto& r : s.CashByAction) {
        s.CashNetCents += r.CashDelta;
        (r.CashDelta < 0 ? s.CashExpenseCents : s.CashIncomeCents) += r.CashDelta;
    }
    s.CashByChannel = TL_TRY(memberID == 0 ? trades_->SumCashByActionChannel(w.Start, w.End)
                                           : trades_->SumCashByActionChannelByMember(memberID, w.Start, w.End));
    if (memberID == 0) {
        auto rows = TL_TRY(trades_->SumCashByDay(w.Start, w.End));
        std::map<std::string, int64_t> byDay;
        for (const auto& r : rows) byDay[r.Day] += r.CashDelta;
        for (auto& day : DaysOf(w.Start, w.End)) {
            int64_t cash = byDay.contains(day) ? byDay[day] : 0;
            s.DailyCash.push_back({std::move(day), cash});
        }
        s.NewMembers = TL_TRY(members_->CountCreatedBetween(w.Start, w.End));
    }

    auto bills = TL_TRY(memberID == 0 ? bills_->CountNormalBetween(w.Start, w.End)
                                      : bills_->CountNormalByMemberBetween(memberID, w.Start, w.End));
    s.BillCount = bills.Cnt;
    s.CardBillCount = bills.CardCount;
    s.CashPayCents = bills.CashPaySum;
    s.BalancePayCents = bills.BalancePayAmount();
    s.CardDeductCents = bills.CardDeductSum;
    s.GiftDeductCents = bills.GiftDeductSum;
    s.BalancePayBills = bills.BalancePayCount;
    s.ConsumeAmountCents = bills.ConsumeAmount();

    for (const auto& st : TL_TRY(bills_->SumByStatusBetween(w.Start, w.End, memberID))) {
        if (st.Status == model::BillStatus::kRefund) {
            s.RefundBillCount = st.Cnt;
            s.RefundAmountCents = st.RefundSum;
        } else if (st.Status == model::BillStatus::kCanceled) {
            s.CanceledBillCount = st.Cnt;
            s.CanceledBillAmountCents = st.PaidSum;
        }
    }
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
