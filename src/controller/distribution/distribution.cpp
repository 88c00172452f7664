#include "controller/distribution/distribution.h"
#include "controller/binding.h"

namespace tellam::controller {

Distribution::Distribution(std::shared_ptr<infra::distribution::Manager> identity) : identity_(std::move(identity)) {}

Result<DistributionInfoResponse> Distribution::Get() const {
    if (!identity_) return DistributionInfoResponse{};
    auto current = identity_->Current();
    return DistributionInfoResponse{!current.Code.empty(), current.HideAboutContact, current.Name};
}

std::shared_ptr<Distribution> NewDistribution(std::shared_ptr<infra::distribution::Manager> identity) {
    return std::make_shared<Distribution>(std::move(identity));
}

platform::shell::BoundService BindDistribution(std::shared_ptr<Distribution> d) {
    platform::shell::BoundService s("Distribution");
    BindMethod(s, "Get", d, &Distribution::Get);
    return s;
}

}  // namespace tellam::controller
