#include "controller/distribution/distribution.h"
#include "controller/binding.h"

namespace tellam::controller {

DistributionController::DistributionController(std::shared_ptr<infra::distribution::DistributionManager> identity) : identity_(std::move(identity)) {}

Result<DistributionInfoResponse> DistributionController::Get() const {
    if (!identity_) return DistributionInfoResponse{};
    auto current = identity_->Current();
    return DistributionInfoResponse{!current.Code.empty(), current.HideAboutContact, current.Name};
}

std::shared_ptr<DistributionController> NewDistribution(std::shared_ptr<infra::distribution::DistributionManager> identity) {
    return std::make_shared<DistributionController>(std::move(identity));
}

platform::shell::BoundService BindDistribution(std::shared_ptr<DistributionController> d) {
    platform::shell::BoundService s("Distribution");
    BindMethod(s, "Get", d, &DistributionController::Get);
    return s;
}

}  // namespace tellam::controller
