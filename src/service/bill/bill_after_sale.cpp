// Cancel, refund and delete of bills, within the after-sale windows.
#include "infra/config/settings.h"
#include "platform/sql/errors.h"
#include "service/bill/bill_service.h"

namespace tellam::service {

namespace {

// Whether a bill created at `created` is still inside `window` at `now`. A
// bill exactly as old as the window still is.
bool WithinWindow(model::TimePoint created, model::TimePoint now, std::chrono::hours window) {
    return now - created <= window;
}

// The transactions' failures in the operator's words: the bill gone since
// the checks before the transaction (a member gone is ErrMemberNotFound
// already).
Error AfterSaleFailure(const Error& err) {
    if (err.Is(platform::sql::ErrRecordNotFound)) return ErrBillNotFound;
    return err;
}

}  // namespace

Result<bool> BillService::Cancel(const BillCancelRequest& in, uint64_t operatorID) const {
    const model::Bill bill = TL_TRY(Find(in.ID));
    if (bill.Status == model::BillStatus::kRefund) return Fail(ErrBillRefundedNoCancel);
    if (bill.Status == model::BillStatus::kCanceled) return Fail(ErrBillAlreadyCanceled);
    // Read at every call, so a changed setting holds for the next cancel.
    if (!WithinWindow(bill.CreatedAt, clock_.Now(), infra::config::AftersaleCancelWindow(*config_))) {
        return Fail(ErrCancelWindowPassed);
    }
    auto outcome = bills_->CancelWithBalance({in.ID, in.Remark, operatorID});
    if (!outcome) return Fail(AfterSaleFailure(outcome.error()));
    // Another cancel (or a refund) got to the bill between the read above
    // and the transaction's lock on it.
    if (!outcome->Changed) return Fail(ErrBillAlreadyCanceled);
    return outcome->Reopened;
}

Status BillService::Refund(const BillRefundRequest& in, uint64_t operatorID) const {
    const model::Bill bill = TL_TRY(Find(in.ID));
    if (bill.Status == model::BillStatus::kRefund) return Fail(ErrBillAlreadyRefunded);
    if (bill.Status == model::BillStatus::kCanceled) return Fail(ErrBillCanceledNoRefund);
    if (!WithinWindow(bill.CreatedAt, clock_.Now(), infra::config::AftersaleRefundWindow(*config_))) {
        return Fail(ErrRefundWindowPassed);
    }
    if (bill.TimesCardID != 0) return Fail(ErrRefundCardBill);
    if (in.RefundBalance < 0 || in.RefundCash < 0 || (in.RefundBalance == 0 && in.RefundCash == 0)) {
        return Fail(ErrRefundAmountsEmpty);
    }
    if (in.RefundBalance > bill.PaidAmount - bill.CashPay) return Fail(ErrRefundBalanceTooLarge);
    if (in.RefundCash > bill.CashPay) return Fail(ErrRefundCashTooLarge);

    auto changed = bills_->RefundWithBalance({in.ID, in.RefundBalance, in.RefundCash, operatorID});
    if (!changed) return Fail(AfterSaleFailure(changed.error()));
    if (!*changed) return Fail(ErrBillAlreadyRefunded);
    return Ok();
}

Status BillService::Delete(uint64_t id) const {
    const model::Bill bill = TL_TRY(Find(id));
    if (bill.Status != model::BillStatus::kCanceled) return Fail(ErrDeleteNotCanceled);
    auto st = bills_->Delete(id);
    if (!st) return Fail(AfterSaleFailure(st.error()));
    return Ok();
}

}  // namespace tellam::service
