/*
 * Maps stored recharges and gift grants, already loaded by the caller, onto the answers the pages
 * read; a related row counts as loaded when its ID is not 0.
 */
#include "service/recharge/recharge_records.h"

namespace tellam::service {

namespace {

RechargeAdminResponse AdminOf(const model::Admin& a) { return {a.ID, a.Username, a.Nickname}; }

}  // namespace

RechargeResponse ToRechargeResponse(const model::Recharge& r) {
    RechargeResponse out;
    out.ID = r.ID;
    out.CreatedAt = r.CreatedAt;
    out.Status = r.Status;
    out.MemberID = r.MemberID;
    if (r.Member.ID != 0) out.Member = {r.Member.ID, r.Member.Nickname, r.Member.Phone, r.Member.WechatID};
    out.PackID = r.PackID;
    out.Pack = r.Pack;
    out.RechargeAmt = r.RechargeAmt;
    out.GiftAmt = r.GiftAmt;
    out.PayChannel = r.PayChannel.Normalize();
    out.PreBalance = r.PreBalance;
    out.PostBalance = r.PostBalance;
    out.Remark = r.Remark;
    out.CancelRemark = r.CancelRemark;
    out.AdminID = r.AdminID;
    if (r.Admin.ID != 0) out.Admin = AdminOf(r.Admin);
    // Without this test the optional would hold an operator with ID 0, and a recharge that was
    // never cancelled would answer an empty block instead of null.
    if (r.CancelAdmin.ID != 0) out.CancelAdmin = AdminOf(r.CancelAdmin);
    return out;
}

std::vector<GiftGrantResponse> GiftGrantResponses(const std::vector<model::GiftGrant>& grants) {
    std::vector<GiftGrantResponse> out;
    out.reserve(grants.size());
    for (const auto& g : grants) out.push_back(GiftGrantResponse::Of(g));
    return out;
}

}  // namespace tellam::service
