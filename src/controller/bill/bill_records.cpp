/*
 * Copies a commission input into the service's type: the scalar fields in one braced list, then
 * the shares one by one in their order.
 */
#include "controller/bill/bill_records.h"

namespace tellam::controller {

service::PrepaidCommissionInput PrepaidCommissionInput::ToService() const {
    service::PrepaidCommissionInput out{PerformanceMode, PerformanceAmount, CommissionMode, CommissionRateBp,
                                        FixedAmount, {}};
    out.Shares.reserve(Shares.size());
    for (const auto& s : Shares) out.Shares.push_back({s.EmployeeID, s.ShareBp});
    return out;
}

}  // namespace tellam::controller
