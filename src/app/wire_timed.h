#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class TimedServiceController;
enum class Present : bool;
}
namespace tellam::repository {
class TimedServiceRepository;
class TimedServiceSource;
}
namespace tellam::service {
class TimedServiceService;
}

namespace tellam::app {

// Timed services: the store of services and their intervals, the rules,
// what the checkout settles through, and the bound service of the pages.
class TimedArea final : public AreaBase {
public:
    explicit TimedArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<repository::TimedServiceRepository>> Repository();
    // The checkout's view of the store.
    [[nodiscard]] Result<std::shared_ptr<repository::TimedServiceSource>> Source();
    [[nodiscard]] Result<std::shared_ptr<service::TimedServiceService>> Service();
    [[nodiscard]] Result<std::shared_ptr<controller::TimedServiceController>> Controller();

    // Bound service "TimedService".
    controller::ServiceProvider Provider();

    // Start-up call "RecoverAll": the repair of services a crash left half
    // changed. A failure is logged as a warning and does not stop the start:
    // the services it could not repair stay as they were, and the others
    // are repaired.
    [[nodiscard]] Status RecoverAll();

    // The start-timed-service window for one member.
    [[nodiscard]] Status OpenStartWindow(uint64_t memberID, controller::Present present);

private:
    Container& c_;
    Lazy<repository::TimedServiceRepository> repo_;
    Lazy<repository::TimedServiceSource> source_;
    Lazy<service::TimedServiceService> service_;
    Lazy<controller::TimedServiceController> controller_;
};

}  // namespace tellam::app
