#include "repository/bill/bill_repository.h"

// Stand-ins until the after-sale transactions are in the build.
namespace tellam::repository {

namespace {
const Error ErrAfterSaleAbsent = Error::New("账单售后功能尚未开放");
}

Result<BillCancelOutcome> BillRepository::CancelWithBalance(const BillCancelTx&) const {
    return Fail(ErrAfterSaleAbsent);
}

Result<bool> BillRepository::RefundWithBalance(const BillRefundTx&) const { return Fail(ErrAfterSaleAbsent); }

Status BillRepository::Delete(uint64_t) const { return Fail(ErrAfterSaleAbsent); }

}  // namespace tellam::repository
