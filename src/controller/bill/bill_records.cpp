#include "controller/bill/bill_records.h"

namespace tellam::controller {

service::PrepaidCommissionInput PrepaidCommissionInput::ToService() const {
    service::PrepaidCommissionInput out;
    out.PerformanceMode = model::CommissionPerformanceMode(PerformanceMode);
    out.PerformanceAmount = PerformanceAmount;
    out.CommissionMode = model::CommissionMode(CommissionMode);
    out.CommissionRateBp = CommissionRateBp;
    out.FixedAmount = FixedAmount;
    out.Shares.reserve(Shares.size());
    for (const auto& s : Shares) out.Shares.push_back({s.EmployeeID, s.ShareBp});
    return out;
}

service::BillCalculateInput BillCalculateRequest::Cart() const {
    service::BillCalculateInput in{MemberID, {}, TimedServiceIDs, TotalAmount, ReductionAmt, RoundingType};
    in.Items.reserve(Items.size());
    for (const auto& l : Items) in.Items.push_back({l.ItemID, l.Quantity, l.GiftTimes});
    return in;
}

BillCalculateResponse BillCalculateResponse::Of(const service::BillPricing& p) {
    BillCalculateResponse r;
    r.MemberID = p.MemberID;
    r.TotalAmount = p.TotalAmount;
    r.DiscountRate = p.DiscountRate;
    r.DiscountAmt = p.DiscountAmt;
    r.ReductionAmt = p.ReductionAmt;
    r.RoundingType = p.RoundingType.str();
    r.RoundingAmt = p.RoundingAmt;
    r.BalancePay = p.BalancePay;
    r.CashPay = p.CashPay;
    r.PaidAmount = p.PaidAmount;
    r.MemberBalance = p.MemberBalance;
    r.GiftDeductAmt = p.GiftDeductAmt;
    r.GiftItems.reserve(p.GiftItems.size());
    for (const auto& g : p.GiftItems) r.GiftItems.push_back({g.ItemID, g.GiftTimes, g.GiftDeductAmt});
    return r;
}

PendingOrderResponse PendingOrderResponse::Of(const model::PendingOrder& o) {
    PendingOrderResponse r;
    r.ID = o.ID;
    r.Status = o.Status.str();
    r.MemberID = o.MemberID;
    r.MemberName = o.MemberName;
    r.Mode = o.Mode.str();
    r.TotalAmount = o.TotalAmount;
    r.ReductionAmt = o.ReductionAmt;
    r.RoundingType = o.RoundingType.str();
    r.EstimatedAmount = o.EstimatedAmount;
    r.Items.reserve(o.Items.size());
    for (const auto& it : o.Items) r.Items.push_back({it.ItemID, it.ItemName, it.Quantity});
    r.TimedServiceIDs = o.TimedServiceIDs;
    r.AdminName = o.AdminName;
    r.CreatedAt = o.CreatedAt;
    r.UpdatedAt = o.UpdatedAt;
    return r;
}

}  // namespace tellam::controller
