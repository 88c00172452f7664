#pragma once

#include <memory>
#include <vector>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class PointsController;
}
namespace tellam::repository {
class PointRepository;
}
namespace tellam::service {
class PointsService;
}
namespace tellam::service::pointrule {
class Registry;
class Strategy;
}

namespace tellam::app {

// Points: the point rules the recharges ask, the points ledger and the
// manual changes of the bound service "Points".
class PointsArea final : public AreaBase {
public:
    explicit PointsArea(Container& c) : c_(c) {}

    // Every point rule of this build, in registration order.
    [[nodiscard]] Result<std::vector<std::shared_ptr<const service::pointrule::Strategy>>> Strategies();
    // Fails, and with it the start, when a rule is missing or registered twice.
    [[nodiscard]] Result<std::shared_ptr<const service::pointrule::Registry>> Registry();
    [[nodiscard]] Result<std::shared_ptr<repository::PointRepository>> Repository();
    [[nodiscard]] Result<std::shared_ptr<service::PointsService>> Service();
    [[nodiscard]] Result<std::shared_ptr<controller::PointsController>> Controller();

    // Bound service "Points".
    controller::ServiceProvider PointsProvider();

private:
    Container& c_;
    Lazy<const service::pointrule::Strategy> rechargeAtPar_;
    Lazy<const service::pointrule::Registry> registry_;
    Lazy<repository::PointRepository> repo_;
    Lazy<service::PointsService> service_;
    Lazy<controller::PointsController> controller_;
};

}  // namespace tellam::app
