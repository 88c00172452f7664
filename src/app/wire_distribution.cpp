/*
 * Wires the distribution identity in three layers, each built at first need from the one below:
 * controller, service, identity manager. The page service reaches them through a provider that
 * asks for the controller later, while the start-up call goes straight to the manager and builds
 * neither of the upper layers.
 */
#include "app/wire_distribution.h"

#include "app/wire_core.h"
#include "controller/distribution/distribution.h"
#include "infra/distribution/distribution_manager.h"
#include "service/distribution/distribution_service.h"

namespace tellam::app {

Result<std::shared_ptr<infra::distribution::DistributionManager>> DistributionArea::Identity() {
    return identity_.Get(c_.TraceLog(), "distribution",
                         [this]() -> Result<std::shared_ptr<infra::distribution::DistributionManager>> {
                             // The logger is asked for inside the build step, so making this area
                             // builds nothing in the core.
                             return infra::distribution::New(TL_TRY(c_.Area<CoreArea>().Logger()), c_.Clock());
                         });
}

Result<std::shared_ptr<service::DistributionService>> DistributionArea::Service() {
    return service_.Get(c_.TraceLog(), "DistributionService",
                        [this]() -> Result<std::shared_ptr<service::DistributionService>> {
                            return service::NewDistributionService(TL_TRY(Identity()));
                        });
}

Result<std::shared_ptr<controller::DistributionController>> DistributionArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Distribution",
                           [this]() -> Result<std::shared_ptr<controller::DistributionController>> {
                               return controller::NewDistribution(TL_TRY(Service()));
                           });
}

controller::ServiceProvider DistributionArea::DistributionProvider() {
    return controller::ProvideService<controller::DistributionController>(
        "Distribution", [this] { return Controller(); }, controller::BindDistribution);
}

Status DistributionArea::Bind() {
    // Never fails the start: the manager logs what it could not bind.
    auto identity = TL_TRY(Identity());
    // Its outcome is not passed on: an error leaves this method only when the manager, or the
    // logger under it, could not be built.
    identity->Bind();
    return Ok();
}

}  // namespace tellam::app
