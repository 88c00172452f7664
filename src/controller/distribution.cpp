#include "controller/distribution.h"
#include "controller/bound_method.h"

namespace tellam::controller {

void to_json(nlohmann::json& j, const DistributionInfoResponse& r) {
    j = {{"bound", r.Bound}, {"hideAboutContact", r.HideAboutContact}, {"name", r.Name}};
}

Distribution::Distribution(std::shared_ptr<infra::distribution::Manager> identity) : identity_(std::move(identity)) {}

Result<DistributionInfoResponse> Distribution::Get() const {
    if (!identity_) return DistributionInfoResponse{};
    auto current = identity_->Current();
    return DistributionInfoResponse{!current.Code.empty(), current.HideAboutContact, current.Name};
}

std::shared_ptr<Distribution> NewDistribution(std::shared_ptr<infra::distribution::Manager> identity) {
    return std::make_shared<Distribution>(std::move(identity));
}

Status BindDistribution(platform::shell::ServiceTable& table, std::shared_ptr<Distribution> d) {
    platform::shell::BoundService s("Distribution");
    s.Bind("Get", BoundMethod(d, &Distribution::Get));
    return table.Bind(std::move(s));
}

}  // namespace tellam::controller
