/*
 * Declares the business summary of a period, its query and window types, and the service that
 * fills it from five repositories. Callers give inclusive days; normalizeSummaryRange turns them
 * into the half-open window that the queries use. A summary is returned complete or not at all, as
 * the first failing read ends it with its error.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/trade/trade_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"

namespace tellam::service {

// Returned when either date is left at its default value.
inline const Error ErrSummaryRangeEmpty = Error::New("汇总区间不能为空");
inline const Error ErrSummaryRangeReversed = Error::New("结束日期不能早于开始日期");

// Local midnights of the first and the last day (the last day included).
struct BusinessSummaryQuery {
    // Both should be midnights: the window starts exactly at Start and runs to one calendar day
    // after End, without any rounding to the day.
    model::TimePoint Start{};
    model::TimePoint End{};
};

// Every count and amount starts at 0, so whatever a summary does not fill reads as nothing having
// happened.
struct BusinessSummary {
    std::string StartDate, EndDate;
    std::vector<repository::TradeActionSum> CashByAction;
    std::vector<repository::TradeActionChannelSum> CashByChannel;
    // Expense is 0 or negative, and net is income plus expense; subtracting the expense from the
    // income would count it twice.
    int64_t CashIncomeCents = 0, CashExpenseCents = 0, CashNetCents = 0;
    // One entry for each day of the window in a shop summary, empty in a member's.
    std::vector<repository::TradeDailyCash> DailyCash;
    int64_t BillCount = 0, CardBillCount = 0, ConsumeAmountCents = 0, CashPayCents = 0, BalancePayCents = 0,
            CardDeductCents = 0, GiftDeductCents = 0, BalancePayBills = 0;
    // Cancelled and refunded bills are kept apart from the normal ones that BillCount and its
    // neighbours describe.
    int64_t CanceledBillCount = 0, CanceledBillAmountCents = 0, RefundBillCount = 0, RefundAmountCents = 0;
    int64_t RechargeCount = 0, RechargeAmountCents = 0, GiftAmountCents = 0, CanceledRechargeCount = 0,
            CanceledRechargeAmountCents = 0;
    int64_t WithdrawalCount = 0, WithdrawalDeductCents = 0, WithdrawalCashCents = 0;
    // Counted for the shop only.
    int64_t NewMembers = 0;
};

// The window [Start, End + 1 calendar day); no limit on its length.
struct SummaryWindow {
    // End is exclusive, so adjoining periods share a boundary without counting a trade twice.
    model::TimePoint Start{}, End{};
};
[[nodiscard]] Result<SummaryWindow> normalizeSummaryRange(const BusinessSummaryQuery& q);

// What the shop took in and paid out over a period, and which items sold
// best; for the AI connector's reports.
class BusinessSummaryService {
public:
    BusinessSummaryService(std::shared_ptr<repository::BillRepository> bills,
                           std::shared_ptr<repository::RechargeRepository> recharges,
                           std::shared_ptr<repository::WithdrawalRepository> withdrawals,
                           std::shared_ptr<repository::TradeRepository> trades,
                           std::shared_ptr<repository::MemberRepository> members)
        : bills_(std::move(bills)),
          recharges_(std::move(recharges)),
          withdrawals_(std::move(withdrawals)),
          trades_(std::move(trades)),
          members_(std::move(members)) {}

    // Covers the whole shop.
    [[nodiscard]] Result<BusinessSummary> Summary(const BusinessSummaryQuery& q) const;
    // Member 0: the members' ErrMemberNotFound.
    [[nodiscard]] Result<BusinessSummary> MemberSummary(uint64_t memberID, const BusinessSummaryQuery& q) const;
    // At most `limit` rows: 0 or less means 20, more than 50 means 50.
    [[nodiscard]] Result<std::vector<repository::BillItemSalesRow>> ItemSales(const BusinessSummaryQuery& q,
                                                                              int64_t limit) const;

private:
    // Does the work of both public summaries. A memberID of 0 means the shop, which is why
    // MemberSummary has to refuse 0 before calling it.
    [[nodiscard]] Result<BusinessSummary> summary(const BusinessSummaryQuery& q, uint64_t memberID) const;

    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<repository::RechargeRepository> recharges_;
    std::shared_ptr<repository::WithdrawalRepository> withdrawals_;
    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::MemberRepository> members_;
};

std::shared_ptr<BusinessSummaryService> NewBusinessSummaryService(
    std::shared_ptr<repository::BillRepository> bills, std::shared_ptr<repository::RechargeRepository> recharges,
    std::shared_ptr<repository::WithdrawalRepository> withdrawals, std::shared_ptr<repository::TradeRepository> trades,
    std::shared_ptr<repository::MemberRepository> members);

}  // namespace tellam::service
