/*
 * Builds the points side in two separate branches. One leads from the single point rule to the
 * registry that holds it; the other leads from the database through the repository and the service
 * to the Points controller. The points service takes only the repository, so manual changes work
 * without asking for the registry.
 */
#include "app/wire_points.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "controller/points/points_controller.h"
#include "repository/points/point_repository.h"
#include "service/pointrule/recharge_at_par_strategy.h"
#include "service/pointrule/registry.h"
#include "service/points/points_service.h"

namespace tellam::app {

namespace pointrule = service::pointrule;

// The order of this list is the order in which the registry receives the rules. A new rule needs a
// lazy slot of its own and a place in the list.
Result<std::vector<std::shared_ptr<const pointrule::Strategy>>> PointsArea::Strategies() {
    auto atPar = TL_TRY(rechargeAtPar_.Get(c_.TraceLog(), "pointrule.RechargeAtParStrategy", [] {
        return Result<std::shared_ptr<const pointrule::Strategy>>(pointrule::NewRechargeAtParStrategy());
    }));
    // The vector is new on each call, but the rule in it comes from the slot, so callers share one
    // rule object.
    return std::vector<std::shared_ptr<const pointrule::Strategy>>{atPar};
}

Result<std::shared_ptr<const pointrule::Registry>> PointsArea::Registry() {
    return registry_.Get(c_.TraceLog(), "pointrule.Registry",
                         [this]() -> Result<std::shared_ptr<const pointrule::Registry>> {
                             // Named puts the name of the step to the result, so a refused set of
                             // rules can be told from a failure inside Strategies().
                             return Named("pointrule.NewRegistry", pointrule::NewRegistry(TL_TRY(Strategies())));
                         });
}

Result<std::shared_ptr<repository::PointRepository>> PointsArea::Repository() {
    return repo_.Get(c_.TraceLog(), "PointRepository", [this]() -> Result<std::shared_ptr<repository::PointRepository>> {
        return repository::NewPointRepository(TL_TRY(c_.Area<CoreArea>().Database()), c_.Clock());
    });
}

Result<std::shared_ptr<service::PointsService>> PointsArea::Service() {
    return service_.Get(c_.TraceLog(), "PointsService", [this]() -> Result<std::shared_ptr<service::PointsService>> {
        return service::NewPointsService(TL_TRY(Repository()));
    });
}

Result<std::shared_ptr<controller::PointsController>> PointsArea::Controller() {
    return controller_.Get(c_.TraceLog(), "Points", [this]() -> Result<std::shared_ptr<controller::PointsController>> {
        auto points = TL_TRY(Service());
        // The guard and the validator come from other areas and are fetched before the controller
        // is made, so it never exists with one of them lacking.
        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
        auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
        return controller::NewPointsController(points, guard, validator, c_.Area<HostArea>().Events());
    });
}

controller::ServiceProvider PointsArea::PointsProvider() {
    return controller::ProvideService<controller::PointsController>(
        "Points", [this] { return Controller(); }, controller::BindPoints);
}

}  // namespace tellam::app
