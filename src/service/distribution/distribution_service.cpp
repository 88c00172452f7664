/*
 * Reduces the manager's current identity to the answer the pages get, reading it anew at each
 * call.
 */
#include "service/distribution/distribution_service.h"

namespace tellam::service {

DistributionInfoResponse DistributionService::Info() const {
    if (!identity_) return {};
    auto current = identity_->Current();
    // Whether an identity is bound is derived from its code being non-empty.
    return {!current.Code.empty(), current.HideAboutContact, current.Name};
}

std::shared_ptr<DistributionService> NewDistributionService(
    std::shared_ptr<infra::distribution::DistributionManager> identity) {
    return std::make_shared<DistributionService>(std::move(identity));
}

}  // namespace tellam::service
