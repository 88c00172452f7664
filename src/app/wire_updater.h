#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/about/about.h"
#include "controller/provide.h"
#include "controller/updater/updater.h"
#include "infra/updater/manager.h"
#include "service/notification/update_notification_producer.h"
#include "service/settings/settings_appliers.h"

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
