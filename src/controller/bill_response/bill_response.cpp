/*
 * Copies a stored bill with its loaded relations into the flat record the pages read. Enumerations
 * become their text, the balance share is worked out from the paid and cash amounts, and the count
 * card's name and detail are split out of its stored description. A relation whose ID is 0 counts
 * as not loaded and leaves its field at the default.
 */
#include "controller/bill_response/bill_response.h"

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
    // MemberID above is copied regardless, so it can be set while Member still has id 0.
    if (b.Member.ID != 0) r.Member = {b.Member.ID, b.Member.Nickname, b.Member.Phone, b.Member.WechatID};
    r.TotalAmount = b.TotalAmount;
    r.PaidAmount = b.PaidAmount;
    r.DiscountRate = b.DiscountRate;
    r.DiscountAmt = b.DiscountAmt;
    r.ReductionAmt = b.ReductionAmt;
    r.RoundingType = std::string(b.RoundingType.ToString());
    r.RoundingAmt = b.RoundingAmt;
    // Derived, not stored: 4000 paid with 1500 in cash gives 2500 from the balance.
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
        // Filled by position, so this order must match the declaration order of BillItemResponse.
        // Swapping two fields of the same type there would still compile and mix up their values.
        r.Items.push_back({it.ID, it.ItemName, it.UnitPrice, std::string(it.PriceType.ToString()), it.Quantity,
                           it.GiftTimes, std::string(it.SourceType.ToString()), it.SourceID, it.SourceDesc});
    }
    return r;
}

}  // namespace tellam::controller
