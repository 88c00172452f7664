#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class AboutController;
class ContactController;
class UpdaterController;
}
namespace tellam::infra::updater {
class Manager;
}
namespace tellam::service {
class AboutService;
class UpdateNotificationProducer;
class UpdaterScheduler;
}

namespace tellam::app {

// Updates: the update manager with its notice producer, the update window,
// and the About and support pages.
class UpdaterArea final : public AreaBase {
public:
    explicit UpdaterArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::updater::Manager>> Manager();
    [[nodiscard]] Result<std::shared_ptr<service::UpdateNotificationProducer>> Producer();
    // The settings screen's switch of the automatic checks.
    [[nodiscard]] Result<std::shared_ptr<service::UpdaterScheduler>> Schedule();

    // Bound services "Updater", "About" and "Contact".
    controller::ServiceProvider UpdaterProvider();
    controller::ServiceProvider AboutProvider();
    controller::ServiceProvider ContactProvider();

    // Start-up calls "SetUpdateNotifier" and "BindUpdater".
    [[nodiscard]] Status SetUpdateNotifier();
    [[nodiscard]] Status BindUpdater();

private:
    Container& c_;
    Lazy<infra::updater::Manager> manager_;
    Lazy<service::UpdateNotificationProducer> producer_;
    Lazy<controller::UpdaterController> updater_;
    Lazy<service::AboutService> aboutService_;
    Lazy<controller::AboutController> about_;
    Lazy<controller::ContactController> contact_;
    std::shared_ptr<service::UpdaterScheduler> schedule_;
};

}  // namespace tellam::app
