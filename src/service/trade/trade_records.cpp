/*
 * Turns a loaded trade into the records the trade screens read, without querying anything itself.
 * TradeResponseOf builds the ledger entry and, when asked, adds CommissionSummaryOf, which in turn
 * takes its employee rows from CommissionEmployeesOf. The relations must therefore be loaded
 * beforehand.
 */
#include "service/trade/trade_records.h"

#include "model/times_card_rules.h"

namespace tellam::service {

std::vector<CommissionEmployeeResponse> CommissionEmployeesOf(const model::Trade& t) {
    std::vector<CommissionEmployeeResponse> out;
    out.reserve(t.Employees.size());
    for (const auto& e : t.Employees) out.push_back({e.EmployeeID, e.EmployeeName, e.ShareBp, e.CommissionAmount});
    return out;
}

std::optional<TradeCommissionSummaryResponse> CommissionSummaryOf(const model::Trade& t) {
    // Decided by the commission row alone: a cleared trade still has employees but gives no
    // summary.
    if (!t.Commission) return std::nullopt;
    const model::TradeCommission& c = *t.Commission;
    TradeCommissionSummaryResponse r;
    r.CommissionMode = c.CommissionMode;
    r.PerformanceMode = c.PerformanceMode;
    r.PerformanceAmount = c.PerformanceAmount;
    r.CommissionRateBp = c.CommissionRateBp;
    r.CommissionAmount = c.CommissionAmount;
    r.SetAt = c.SetAt;
    r.Employees = CommissionEmployeesOf(t);
    return r;
}

TradeResponse TradeResponseOf(const model::Trade& t, CommissionView view) {
    TradeResponse r;
    r.ID = t.ID;
    r.CreatedAt = t.CreatedAt;
    r.Type = t.Type;
    r.MemberID = t.MemberID;
    // With no member loaded, Member keeps its empty defaults while MemberID still shows the stored
    // id.
    if (t.Member.ID != 0) r.Member = {t.Member.ID, t.Member.Nickname, t.Member.Phone};
    r.BalanceDelta = t.BalanceDelta;
    r.CashDelta = t.CashDelta;
    r.CardDelta = t.CardDelta;
    r.GiftDelta = t.GiftDelta;
    r.PayChannel = t.PayChannel.Normalize();
    r.PreBalance = t.PreBalance;
    r.PostBalance = t.PostBalance;
    r.BillID = t.BillID;
    r.RechargeID = t.RechargeID;
    r.WithdrawalID = t.WithdrawalID;
    r.TimesCardID = t.TimesCardID;
    r.CardDesc = t.CardDesc;
    // 0 stands in for a trade without a times card.
    auto parts = model::timesCardDisplayParts(t.TimesCardID.value_or(0), t.CardDesc);
    r.CardName = std::move(parts.Name);
    r.CardDetail = std::move(parts.Detail);
    r.RechargeAmt = t.RechargeAmt;
    r.GiftAmt = t.GiftAmt;
    r.AdminID = t.AdminID;
    if (t.Admin.ID != 0) r.Admin = {t.Admin.ID, t.Admin.Username, t.Admin.Nickname};
    r.Employees.reserve(t.Employees.size());
    for (const auto& e : t.Employees) r.Employees.push_back({e.EmployeeID, e.EmployeeName});
    // Hidden leaves the field empty, which looks the same to the reader as a trade without
    // commission; the employees' names are sent either way.
    if (view == CommissionView::Shown) r.Commission = CommissionSummaryOf(t);
    return r;
}

}  // namespace tellam::service
