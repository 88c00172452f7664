#include "service/bill/bill_service.h"

// Stand-ins until the checkouts are in the build.
namespace tellam::service {

namespace {
const Error ErrCheckoutAbsent = Error::New("结账功能尚未开放");
}

Result<model::Bill> BillService::Checkout(const BillCheckoutInput&) const { return Fail(ErrCheckoutAbsent); }

Result<model::Bill> BillService::CheckoutWithTimesCard(const TimesCardCheckoutInput&) const {
    return Fail(ErrCheckoutAbsent);
}

}  // namespace tellam::service
