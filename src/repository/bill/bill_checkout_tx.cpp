#include "repository/bill/bill_repository.h"

// Stand-ins until the checkout transactions are in the build.
namespace tellam::repository {

namespace {
const Error ErrCheckoutAbsent = Error::New("结账功能尚未开放");
}

Result<model::Bill> BillRepository::CreateWithBalance(const BillCreateTx&) const { return Fail(ErrCheckoutAbsent); }

Result<model::Bill> BillRepository::CreateWithTimesCard(const BillTimesCardCreateTx&) const {
    return Fail(ErrCheckoutAbsent);
}

Result<std::map<uint64_t, TimesCardUsage>> BillRepository::CountTimesCardUsage(const std::vector<uint64_t>&,
                                                                               platform::sql::TimePoint) const {
    return Fail(ErrCheckoutAbsent);
}

Result<TimesCardUsage> timesCardUsageInTx(platform::sql::Tx&, uint64_t, platform::sql::TimePoint) {
    return Fail(ErrCheckoutAbsent);
}

}  // namespace tellam::repository
