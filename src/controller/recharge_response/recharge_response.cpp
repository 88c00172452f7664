/*
 * Copies a stored recharge into the shape the pages read, with its member, pack and accounts
 * nested inside when they are present.
 */
#include "controller/recharge_response/recharge_response.h"

namespace tellam::controller {

namespace {

RechargeAdminResponse AdminOf(const model::Admin& a) { return {a.ID, a.Username, a.Nickname}; }

}  // namespace

RechargeResponse toRechargeResponse(const model::Recharge& r) {
    RechargeResponse out;
    out.ID = r.ID;
    out.CreatedAt = r.CreatedAt;
    out.Status = r.Status.str();
    out.MemberID = r.MemberID;
    // An ID of 0 means no member came with the record; the nested part then keeps its default.
    // Both accounts below follow the same rule, while the pack is a pointer-like value tested
    // directly.
    if (r.Member.ID != 0) out.Member = {r.Member.ID, r.Member.Nickname, r.Member.Phone, r.Member.WechatID};
    out.PackID = r.PackID;
    if (r.Pack) out.Pack = RechargePackResponse::Of(*r.Pack);
    out.RechargeAmt = r.RechargeAmt;
    out.GiftAmt = r.GiftAmt;
    // An empty channel is reported as cash.
    out.PayChannel = r.PayChannel.str().empty() ? std::string(model::PayChannel::kCash) : r.PayChannel.str();
    out.PreBalance = r.PreBalance;
    out.PostBalance = r.PostBalance;
    out.Remark = r.Remark;
    out.CancelRemark = r.CancelRemark;
    out.AdminID = r.AdminID;
    if (r.Admin.ID != 0) out.Admin = AdminOf(r.Admin);
    if (r.CancelAdmin.ID != 0) out.CancelAdmin = AdminOf(r.CancelAdmin);
    return out;
}

}  // namespace tellam::controller
