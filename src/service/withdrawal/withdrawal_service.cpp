/*
 * Lists, reads and books withdrawals on top of the repositories, turning rows into answers and
 * storage errors into the service's own. Create settles the member and the channel first and
 * leaves the balance check and the writing to the repository's one call.
 */
#include "service/withdrawal/withdrawal_service.h"

#include "model/enums.h"
#include "platform/sql/errors.h"
#include "repository/bill/bill_repository.h"

namespace tellam::service {

Result<WithdrawalListResponse> WithdrawalService::List(const WithdrawalListQuery& q) const {
    auto page = TL_TRY(withdrawals_->List(q));
    WithdrawalListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& w : page.Rows) out.List.push_back(ToWithdrawalResponse(w));
    return out;
}

Result<WithdrawalResponse> WithdrawalService::Get(uint64_t id) const {
    auto w = withdrawals_->FindByID(id);
    // Only the missing record gets a new error; other failures pass through unchanged.
    if (!w) return Fail(w.error().Is(platform::sql::ErrRecordNotFound) ? ErrWithdrawalNotFound : w.error());
    return ToWithdrawalResponse(*w);
}

Status WithdrawalService::Create(const WithdrawalCreateRequest& req, uint64_t operatorID) const {
    // Checked again under the row lock; this read only spares a transaction
    // for a member who is plainly gone.
    auto member = TL_TRY(members_->FindByID(req.MemberID));
    // A failed read has already returned above; an empty result means there is no such member.
    if (!member) return Fail(repository::ErrMemberNotFound);

    model::PayChannel channel = req.PayChannel.Normalize();
    // Checked before the channel is overridden below, so "paypal" is refused even when no cash is
    // paid out. An empty channel has become "cash" by now.
    if (!channel.Valid()) return Fail(model::ErrPayChannelInvalid);
    // Only money that goes out has a channel.
    if (req.CashAmt == 0) channel = model::PayChannel(model::PayChannel::kCash);

    repository::WithdrawalCreateTx tx;
    tx.MemberID = req.MemberID;
    tx.DeductAmt = req.DeductAmt;
    tx.CashAmt = req.CashAmt;
    tx.PayChannel = channel;
    tx.Remark = req.Remark;
    tx.AdminID = operatorID;
    auto written = withdrawals_->CreateWithBalance(tx);
    if (written) return Ok();
    if (written.error().Is(repository::ErrInsufficientBalance)) return Fail(ErrWithdrawalBalanceShort);
    // The member can vanish between the first read and the booking; the caller then gets the same
    // error as for one missing from the start.
    if (written.error().Is(platform::sql::ErrRecordNotFound)) return Fail(repository::ErrMemberNotFound);
    return Fail(written.error());
}

std::shared_ptr<WithdrawalService> NewWithdrawalService(std::shared_ptr<repository::WithdrawalRepository> withdrawals,
                                                        std::shared_ptr<repository::MemberRepository> members) {
    return std::make_shared<WithdrawalService>(std::move(withdrawals), std::move(members));
}

}  // namespace tellam::service
