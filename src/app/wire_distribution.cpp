#include "app/wire_distribution.h"

#include "app/wire_core.h"

namespace tellam::app {

Result<std::shared_ptr<infra::distribution::Manager>> DistributionArea::Identity() {
    return identity_.Get(c_.TraceLog(), "distribution",
                         [this]() -> Result<std::shared_ptr<infra::distribution::Manager>> {
                             return infra::distribution::New(TL_TRY(c_.Area<CoreArea>().Logger()));
                         });
}

Result<std::shared_ptr<controller::Distribution>> DistributionArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Distribution",
                           [this]() -> Result<std::shared_ptr<controller::Distribution>> {
                               return controller::NewDistribution(TL_TRY(Identity()));
                           });
}

controller::ServiceProvider DistributionArea::DistributionProvider() {
    return controller::ProvideService<controller::Distribution>(
        "Distribution", [this] { return Controller(); }, controller::BindDistribution);
}

Status DistributionArea::Bind() {
    // Never fails the start: the manager logs what it could not bind.
    auto identity = TL_TRY(Identity());
    identity->Bind();
    return Ok();
}

}  // namespace tellam::app
