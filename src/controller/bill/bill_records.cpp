#include "controller/bill/bill_records.h"

#include "model/times_card_rules.h"

namespace tellam::controller {

namespace {

BillAdminResponse AdminOf(const model::Admin& a) { return {a.ID, a.Username, a.Nickname}; }

}  // namespace

BillResponse BillResponse::Of(const model::Bill& b) {
    BillResponse r;
    r.ID = b.ID;
    r.CreatedAt = b.CreatedAt;
    r.Status = std::string(b.Status.ToString());
    r.MemberID = b.MemberID;
    if (b.Member.ID != 0) r.Member = {b.Member.ID, b.Member.Nickname, b.Member.Phone, b.Member.WechatID};
    r.TotalAmount = b.TotalAmount;
    r.PaidAmount = b.PaidAmount;
    r.DiscountRate = b.DiscountRate;
    r.DiscountAmt = b.DiscountAmt;
    r.ReductionAmt = b.ReductionAmt;
    r.RoundingType = std::string(b.RoundingType.ToString());
    r.RoundingAmt = b.RoundingAmt;
    r.BalancePay = b.PaidAmount - b.CashPay;
    r.CashPay = b.CashPay;
    r.PayChannel = b.PayChannel.ToString().empty() ? "cash" : std::string(b.PayChannel.ToString());
    r.PreBalance = b.PreBalance;
    r.PostBalance = b.PostBalance;
    r.AdminID = b.AdminID;
    if (b.Admin.ID != 0) r.Admin = AdminOf(b.Admin);
    r.RefundBalance = b.RefundBalance;
    r.RefundCash = b.RefundCash;
    r.CancelRemark = b.CancelRemark;
    if (b.CancelAdmin.ID != 0) r.CancelAdmin = AdminOf(b.CancelAdmin);
    r.TimesCardID = b.TimesCardID;
    auto parts = model::timesCardDisplayParts(b.TimesCardID, b.TimesCardDesc);
    r.TimesCardName = std::move(parts.Name);
    r.TimesCardDetail = std::move(parts.Detail);
    r.TimesCardDesc = b.TimesCardDesc;
    r.CardDeductAmt = b.CardDeductAmt;
    r.GiftDeductAmt = b.GiftDeductAmt;
    r.Items.reserve(b.Items.size());
    for (const auto& it : b.Items) {
        r.Items.push_back({it.ID, it.ItemName, it.UnitPrice, std::string(it.PriceType.ToString()), it.Quantity,
                           it.GiftTimes, std::string(it.SourceType.ToString()), it.SourceID, it.SourceDesc});
    }
    return r;
}

}  // namespace tellam::controller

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
