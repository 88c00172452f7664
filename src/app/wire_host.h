#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/openers.h"

namespace tellam::controller {
class Events;
struct Openers;
class ShellFileDialogs;
}
namespace tellam::host {
class DesktopApp;
class GlobalHotkeys;
}
namespace tellam::host::foreground {
class Presenter;
}
namespace tellam::platform::shell {
class App;
}

namespace tellam::app {

// The desktop application and what the other areas reach it through: the
// controllers' events and file dialogs, the global hotkeys, the windows of
// other areas; and its start-up calls (autostart, the main window, tray,
// popup windows, global shortcuts).
class HostArea final : public AreaBase {
public:
    explicit HostArea(Container& c);

    // The application without its bound services: the window shell, its
    // backend and the windows' listeners.
    [[nodiscard]] Result<std::shared_ptr<host::DesktopApp>> WindowShell();
    // The application with every bound service, so it comes after all of them.
    [[nodiscard]] Result<std::shared_ptr<host::DesktopApp>> Application();
    // The application when it has been made; null otherwise.
    const std::shared_ptr<host::DesktopApp>& BuiltApp() const { return app_.Value(); }
    // The window shell of the application; null before it exists.
    std::shared_ptr<platform::shell::App> Shell() const;
    std::shared_ptr<host::foreground::Presenter> Presenter();

    // Glue the controllers share: their way out to the windows and the file
    // dialogs, both attached to the application once it exists.
    const std::shared_ptr<controller::Events>& Events() const { return events_; }
    const std::shared_ptr<controller::ShellFileDialogs>& Dialogs() const { return dialogs_; }
    const std::shared_ptr<host::GlobalHotkeys>& Hotkeys() const { return hotkeys_; }
    // The one set of openers for windows that other areas own.
    controller::Openers& Openers() { return openers_; }

    // Start-up calls.
    // With Options::loginFirst, and unless a stored session or --hidden
    // makes it unlikely to show: the login window, before anything else is
    // built, so that the web engine's processes start meanwhile.
    [[nodiscard]] Status PrepareLoginWindow();
    [[nodiscard]] Status ReconcileAutostart();
    [[nodiscard]] Status CreateMainWindow();
    [[nodiscard]] Status BuildSystemTray();
    [[nodiscard]] Status WatchPopupWindows();
    [[nodiscard]] Status InitGlobalShortcuts();

private:
    void OpenUpdater();

    Container& c_;
    Lazy<host::DesktopApp> shell_;
    Lazy<host::DesktopApp> app_;
    std::shared_ptr<controller::Events> events_;
    std::shared_ptr<controller::ShellFileDialogs> dialogs_;
    std::shared_ptr<host::GlobalHotkeys> hotkeys_;
    controller::Openers openers_;
    bool presenterMade_ = false;
    std::shared_ptr<host::foreground::Presenter> presenter_;
};

}  // namespace tellam::app
