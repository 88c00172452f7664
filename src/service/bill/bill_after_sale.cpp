#include "service/bill/bill_service.h"

// Stand-ins until the after-sale operations are in the build.
namespace tellam::service {

namespace {
const Error ErrAfterSaleAbsent = Error::New("账单售后功能尚未开放");
}

Result<bool> BillService::Cancel(const BillCancelInput&) const { return Fail(ErrAfterSaleAbsent); }

Status BillService::Refund(const BillRefundInput&) const { return Fail(ErrAfterSaleAbsent); }

Status BillService::Delete(uint64_t) const { return Fail(ErrAfterSaleAbsent); }

}  // namespace tellam::service
