/*
 * Copies a stored withdrawal into its answer. An ID of 0 in the Member or Admin relation means it
 * is absent, and that part then keeps its empty defaults.
 */
#include "service/withdrawal/withdrawal_records.h"

namespace tellam::service {

WithdrawalResponse ToWithdrawalResponse(const model::Withdrawal& w) {
    WithdrawalResponse r;
    r.ID = w.ID;
    r.CreatedAt = w.CreatedAt;
    r.MemberID = w.MemberID;
    if (w.Member.ID != 0) r.Member = {w.Member.ID, w.Member.Nickname, w.Member.Phone};
    r.DeductAmt = w.DeductAmt;
    r.CashAmt = w.CashAmt;
    r.PayChannel = w.PayChannel.Normalize();
    r.PreBalance = w.PreBalance;
    r.PostBalance = w.PostBalance;
    r.Remark = w.Remark;
    r.AdminID = w.AdminID;
    if (w.Admin.ID != 0) r.Admin = {w.Admin.ID, w.Admin.Username, w.Admin.Nickname};
    return r;
}

}  // namespace tellam::service
