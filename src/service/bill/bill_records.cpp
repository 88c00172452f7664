/*
 * Copies stored bills and held orders into the records sent out as answers. Most values pass
 * through unchanged, while the balance share, the channel and the count-card texts of a bill are
 * derived on the way. Neither conversion queries anything, so related rows must already be in the
 * model passed in.
 */
#include "service/bill/bill_records.h"

#include "model/times_card_rules.h"

namespace tellam::service {

BillResponse BillResponse::Of(const model::Bill& b) {
    BillResponse r;
    r.ID = b.ID;
    r.CreatedAt = b.CreatedAt;
    r.Status = b.Status;
    r.MemberID = b.MemberID;
    r.Member = BillMemberResponse::Of(b.Member);
    r.TotalAmount = b.TotalAmount;
    r.PaidAmount = b.PaidAmount;
    r.DiscountRate = b.DiscountRate;
    r.DiscountAmt = b.DiscountAmt;
    r.ReductionAmt = b.ReductionAmt;
    r.RoundingType = b.RoundingType;
    r.RoundingAmt = b.RoundingAmt;
    // Not read from a stored field: 800 paid with 300 outside gives 500.
    r.BalancePay = b.PaidAmount - b.CashPay;
    r.CashPay = b.CashPay;
    r.PayChannel = b.PayChannel.Normalize();
    r.PreBalance = b.PreBalance;
    r.PostBalance = b.PostBalance;
    r.AdminID = b.AdminID;
    // ID 0 marks an admin that was not loaded; Admin then keeps its defaults, while CancelAdmin
    // below stays absent.
    if (b.Admin.ID != 0) r.Admin = BillAdminResponse::Of(b.Admin);
    r.RefundBalance = b.RefundBalance;
    r.RefundCash = b.RefundCash;
    r.CancelRemark = b.CancelRemark;
    if (b.CancelAdmin.ID != 0) r.CancelAdmin = BillAdminResponse::Of(b.CancelAdmin);
    r.TimesCardID = b.TimesCardID;
    auto parts = model::timesCardDisplayParts(b.TimesCardID, b.TimesCardDesc);
    r.TimesCardName = std::move(parts.Name);
    r.TimesCardDetail = std::move(parts.Detail);
    r.TimesCardDesc = b.TimesCardDesc;
    r.CardDeductAmt = b.CardDeductAmt;
    r.GiftDeductAmt = b.GiftDeductAmt;
    r.Items.reserve(b.Items.size());
    for (const auto& it : b.Items) {
        // Filled by position, so the values must follow the member order of BillItemResponse.
        r.Items.push_back({it.ID, it.ItemName, it.UnitPrice, it.PriceType, it.Quantity, it.GiftTimes, it.SourceType,
                           it.SourceID, it.SourceDesc});
    }
    return r;
}

PendingOrderResponse PendingOrderResponse::Of(const model::PendingOrder& o) {
    PendingOrderResponse r;
    r.ID = o.ID;
    r.Status = o.Status;
    r.MemberID = o.MemberID;
    r.MemberName = o.MemberName;
    r.Mode = o.Mode;
    r.TotalAmount = o.TotalAmount;
    r.ReductionAmt = o.ReductionAmt;
    r.RoundingType = o.RoundingType;
    // The stored estimate is passed on; nothing is priced again here.
    r.EstimatedAmount = o.EstimatedAmount;
    r.Items.reserve(o.Items.size());
    for (const auto& it : o.Items) r.Items.push_back({it.ItemID, it.ItemName, it.Quantity});
    r.TimedServiceIDs = o.TimedServiceIDs;
    r.AdminName = o.AdminName;
    r.CreatedAt = o.CreatedAt;
    r.UpdatedAt = o.UpdatedAt;
    return r;
}

}  // namespace tellam::service
