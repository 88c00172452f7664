#include "controller/distribution/distribution.h"

#include "base/assert.h"
#include "controller/binding.h"

namespace tellam::controller {

DistributionController::DistributionController(std::shared_ptr<const service::DistributionService> identity)
    : identity_(std::move(identity)) {
    TL_ASSERT(identity_ != nullptr);
}

Result<DistributionInfoResponse> DistributionController::Get() const { return identity_->Info(); }

std::shared_ptr<DistributionController> NewDistribution(
    std::shared_ptr<const service::DistributionService> identity) {
    return std::make_shared<DistributionController>(std::move(identity));
}

platform::shell::BoundService BindDistribution(std::shared_ptr<DistributionController> d) {
    platform::shell::BoundService s("Distribution");
    BindMethod(s, "Get", d, &DistributionController::Get);
    return s;
}

}  // namespace tellam::controller
