/*
 * Declares the area that owns the distribution manager, service and controller, each built on
 * first request and then shared by the page service and the start-up call.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
// Forward declarations are enough, since the signatures here only hold these types in shared
// pointers.
class DistributionController;
}
namespace tellam::infra::distribution {
class DistributionManager;
}
namespace tellam::service {
class DistributionService;
}

namespace tellam::app {

// The reseller identity this copy of the program carries, and its page service.
class DistributionArea final : public AreaBase {
public:
    explicit DistributionArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::distribution::DistributionManager>> Identity();
    [[nodiscard]] Result<std::shared_ptr<service::DistributionService>> Service();
    [[nodiscard]] Result<std::shared_ptr<controller::DistributionController>> Controller();

    // Bound service "Distribution".
    controller::ServiceProvider DistributionProvider();

    // Start-up call "distribution.Bind".
    [[nodiscard]] Status Bind();

private:
    // Held by reference, so the container has to outlive this area.
    Container& c_;
    Lazy<infra::distribution::DistributionManager> identity_;
    Lazy<service::DistributionService> service_;
    Lazy<controller::DistributionController> controller_;
};

}  // namespace tellam::app
