/*
 * Assembles the settings controller from three services, for desktop, shortcut and business
 * settings, and gives each one the appliers that carry a saved value into the running program.
 * Parts of the desktop host are looked up through lambdas at the time of use, because they may not
 * exist yet when the controller is built. The other dependencies are resolved at once, and a
 * failure among them ends the build with that error.
 */
#include "app/wire_settings.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_reminder.h"
#include "app/wire_updater.h"
#include "app/wire_wechat.h"
#include "app/wire_window.h"
#include "controller/settings/settings.h"
#include "host/settings_appliers.h"
#include "infra/reminder/reminder_manager.h"
#include "service/settings/settings_appliers.h"
#include "service/wechat/wechat_auto_pos_runner.h"

namespace tellam::app {

namespace {

// The settings screen's wake of the reminder task: a pass at once.
class ReminderWake final : public service::ReminderWaker {
public:
    // The manager must not be null, since ScanNow uses it without a check.
    explicit ReminderWake(std::shared_ptr<infra::reminder::Manager> manager) : manager_(std::move(manager)) {}
    void ScanNow() override { manager_->ScanNow(); }

private:
    // Shared ownership keeps the manager alive for as long as the business settings service holds
    // this waker.
    std::shared_ptr<infra::reminder::Manager> manager_;
};

}  // namespace

SettingsArea::SettingsArea(Container& c) : c_(c) {}

Result<std::shared_ptr<controller::SettingsController>> SettingsArea::Controller() {
    return settings_.Get(
        c_.TraceLog(), "Settings", [this]() -> Result<std::shared_ptr<controller::SettingsController>> {
            CoreArea& core = c_.Area<CoreArea>();
            HostArea& hostArea = c_.Area<HostArea>();
            auto cfg = TL_TRY(core.Config());
            // The session itself is not used below. The check only ends the build here when Need
            // reports a failure, before the runner, the updater and the reminder are asked for.
            TL_CHECK(Need(core.Session()));
            auto validator = TL_TRY(core.Validator());
            auto log = TL_TRY(core.Logger());
            auto wechatRunner = TL_TRY(c_.Area<WechatArea>().Runner());
            auto updaterSchedule = TL_TRY(c_.Area<UpdaterArea>().Schedule());
            auto reminder = std::make_shared<ReminderWake>(TL_TRY(c_.Area<ReminderArea>().Manager()));
            auto sizes = TL_TRY(core.WindowSizes());
            auto windows = TL_TRY(c_.Area<WindowArea>().Windows());
            // The desktop host's parts exist only once the application does; the
            // appliers find them then and answer "应用尚未就绪" before.
            auto autostart = host::NewAutostartApplier([&hostArea] { return hostArea.Shell(); });
            // Looks up the application on each call and yields null while there is none. The
            // lambda refers to the area object itself, not to the local name, so it stays valid
            // after this builder returns, as long as the area lives.
            auto menu = host::NewMenuShortcutApplier(
                [&hostArea]() -> std::shared_ptr<host::AppMenu> {
                    auto app = hostArea.BuiltApp();
                    return app ? app->Menu() : nullptr;
                },
                hostArea.Hotkeys());
            auto desktop = std::make_shared<service::DesktopSettingsService>(cfg, log, autostart, sizes);
            // The hotkeys are fetched now, not on use as the menu is, and both the hotkey applier
            // and the menu applier get them from the same call.
            auto shortcuts = std::make_shared<service::ShortcutSettingsService>(
                cfg, log, host::NewHotkeyApplier(hostArea.Hotkeys()), menu);
            auto business = std::make_shared<service::BusinessSettingsService>(
                cfg, log, wechatRunner, updaterSchedule, reminder,
                std::make_shared<service::StandardPosLayoutResolver>());
            // The guard is resolved last, after the three services exist; if it fails, they are
            // simply released with the locals.
            return controller::NewSettings(TL_TRY(c_.Area<AdminArea>().Guard()), validator, desktop,
                                           shortcuts, business, windows, hostArea.Events());
        });
}

controller::ServiceProvider SettingsArea::SettingsProvider() {
    return controller::ProvideService<controller::SettingsController>(
        "Settings", [this] { return Controller(); }, controller::BindSettings);
}

}  // namespace tellam::app
