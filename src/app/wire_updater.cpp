/*
 * Wires the update manager and what surrounds it: the notification producer, the settings
 * scheduler, and the bound services for updates, about and contact. One Manager is shared by the
 * scheduler, the updater controller and both start-up steps. SetUpdateNotifier gives it the
 * producer, and BindUpdater gives it the way to emit events and quit the application. The
 * controllers here have no public getters; their builders sit inside the providers.
 */
#include "app/wire_updater.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_notification.h"
#include "app/wire_window.h"
#include "controller/about/about.h"
#include "controller/updater/updater.h"
#include "infra/updater/manager.h"
#include "service/notification/update_notification_producer.h"
#include "service/settings/settings_appliers.h"

namespace tellam::app {

namespace {

// Lets the settings code change the update schedule through its own interface without knowing the
// manager. It shares ownership, so the manager stays alive while a scheduler is held.
class ManagerSchedule final : public service::UpdaterScheduler {
public:
    explicit ManagerSchedule(std::shared_ptr<infra::updater::Manager> m) : m_(std::move(m)) {}
    void ApplySchedule(bool autoCheck) override { m_->ApplySchedule(autoCheck); }

private:
    std::shared_ptr<infra::updater::Manager> m_;
};

}  // namespace

Result<std::shared_ptr<infra::updater::Manager>> UpdaterArea::Manager() {
    return manager_.Get(c_.TraceLog(), "updater.NewManager", [this]() -> Result<std::shared_ptr<infra::updater::Manager>> {
        CoreArea& core = c_.Area<CoreArea>();
        infra::updater::Timing timing;
        // Without a pace the defaults of Timing stay. With one, all three values are set to it: a
        // pace of 5 seconds gives a first delay, a minimum gap and an interval of 5 seconds each.
        if (auto pace = c_.StartOptions().updaterPace) {
            // Test aid: a whole schedule in seconds.
            timing.firstDelay = *pace;
            timing.firstCheckMinGap = *pace;
            timing.interval = *pace;
        }
        return infra::updater::NewManager(TL_TRY(core.Config()), TL_TRY(core.Logger()), c_.Clock(), timing);
    });
}

Result<std::shared_ptr<service::UpdateNotificationProducer>> UpdaterArea::Producer() {
    return producer_.Get(c_.TraceLog(), "NewUpdateNotificationProducer",
                         [this]() -> Result<std::shared_ptr<service::UpdateNotificationProducer>> {
                             return service::NewUpdateNotificationProducer(TL_TRY(c_.Area<NotificationArea>().Service()));
                         });
}

Result<std::shared_ptr<service::UpdaterScheduler>> UpdaterArea::Schedule() {
    // A plain pointer check stands in for Lazy here. If Manager() fails, TL_TRY returns before the
    // assignment, so schedule_ stays empty and the next call tries again.
    if (!schedule_) schedule_ = std::make_shared<ManagerSchedule>(TL_TRY(Manager()));
    return schedule_;
}

controller::ServiceProvider UpdaterArea::UpdaterProvider() {
    return controller::ProvideService<controller::UpdaterController>(
        "Updater",
        [this] {
            return updater_.Get(c_.TraceLog(), "Updater", [this]() -> Result<std::shared_ptr<controller::UpdaterController>> {
                return controller::NewUpdater(TL_TRY(Manager()), c_.Area<HostArea>().Openers().update);
            });
        },
        controller::BindUpdater);
}

controller::ServiceProvider UpdaterArea::AboutProvider() {
    return controller::ProvideService<controller::AboutController>(
        "About",
        [this] {
            return about_.Get(
                c_.TraceLog(), "About", [this]() -> Result<std::shared_ptr<controller::AboutController>> {
                    // The service has its own Lazy inside the controller's builder. A failure in
                    // it ends this outer builder too.
                    auto about = TL_TRY(aboutService_.Get(
                        c_.TraceLog(), "AboutService",
                        [this]() -> Result<std::shared_ptr<service::AboutService>> {
                            return service::NewAboutService(TL_TRY(c_.Area<CoreArea>().Logger()));
                        }));
                    HostArea& host = c_.Area<HostArea>();
                    // The shell is looked up when a path is opened, not now, so the controller can
                    // be built before there is an application. The capture refers to the HostArea
                    // itself, which must outlive the opener.
                    return controller::NewAbout(
                        about, controller::ShellPathOpener([&host] { return host.Shell(); }));
                });
        },
        controller::BindAbout);
}

controller::ServiceProvider UpdaterArea::ContactProvider() {
    return controller::ProvideService<controller::ContactController>(
        "Contact",
        [this] {
            return contact_.Get(c_.TraceLog(), "Contact", [this]() -> Result<std::shared_ptr<controller::ContactController>> {
                return controller::NewContact(TL_TRY(c_.Area<AdminArea>().Guard()), TL_TRY(c_.Area<WindowArea>().Windows()));
            });
        },
        controller::BindContact);
}

Status UpdaterArea::SetUpdateNotifier() {
    auto manager = TL_TRY(Manager());
    // The producer is built before the setter runs, so a failure there leaves the manager's
    // notifier untouched.
    manager->SetUpdateNotifier(TL_TRY(Producer()));
    return Ok();
}

Status UpdaterArea::BindUpdater() {
    auto manager = TL_TRY(Manager());
    // Before the database closes and the host goes: an automatic check or a
    // download reaches both.
    c_.RegisterStop("updater tasks", [manager] { manager->Stop(); });
    HostArea& host = c_.Area<HostArea>();
    auto app = TL_TRY(host.Application());
    infra::updater::Binding b;
    auto events = host.Events();
    b.emit = [events](const std::string& name, const nlohmann::json& payload) { events->Emit(name, payload); };
    // A weak pointer, so the manager does not keep the application alive. If the application is
    // already gone when quit is called, lock() gives null and nothing happens.
    std::weak_ptr<platform::shell::App> weak = app->ShellPtr();
    b.quit = [weak] {
        if (auto a = weak.lock()) a->Quit();
    };
    return manager->Bind(std::move(b));
}

}  // namespace tellam::app
