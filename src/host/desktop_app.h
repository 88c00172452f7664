#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "infra/config/config.h"
#include "host/foreground/presenter.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "host/hotkeys.h"
#include "host/menu.h"
#include "host/windowpool/timers.h"
#include "host/windowsize/window_size_manager.h"
#include "platform/shell/app.h"
#include "platform/shell/backend.h"
#include "platform/shell/bound_service.h"
#include "platform/shell/embedded_files.h"
#include "platform/shell/event_registry.h"

namespace tellam::host {

inline constexpr std::string_view kAppName = "tellam";
inline constexpr std::string_view kAppDescription = "禾岚会员管理系统";
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kLoginWindow = "login";

// What the application is made of. The first six are the program's
// components; the rest say how this run reaches the desktop.
struct AppDeps {
    const platform::shell::EmbeddedBundle* pages = nullptr;  // the desktop page bundle
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<infra::session::SessionManager> session;
    std::shared_ptr<windowsize::WindowSizeManager> sizes;
    std::shared_ptr<infra::config::Config> config;
    // The group of bound services, in whatever order the container hands it
    // over; they may also come later, through BindServices.
    std::vector<platform::shell::BoundService> services;

    std::unique_ptr<platform::shell::Backend> backend;
    std::vector<std::string> args;  // this launch's command line after the program path
    // Null: a registry with every application event.
    std::shared_ptr<platform::shell::EventRegistry> events;
    std::shared_ptr<windowpool::Timers> timers;           // null: real timers
    std::shared_ptr<foreground::Presenter> presenter;     // null: windows are only focused
    // What the application menu consults and opens; both may be empty.
    std::shared_ptr<GlobalHotkeys> hotkeys;
    std::function<void()> openUpdater;
    bool singleInstance = true;
    std::filesystem::path instanceDir;  // the single-instance lock and socket; empty: the runtime folder
    // Claimed by ClaimSingleInstance before anything was built; null: the
    // shell claims when it runs.
    std::shared_ptr<platform::shell::SingleInstance> instance;
    bool handleSignals = true;
};

// The window state of the run: which of the two windows the operator is to see.
struct WindowFlags {
    std::atomic<bool> mainWanted{false};   // a logged-in session wants the main window
    std::atomic<bool> mainReady{false};    // the main page has loaded; never cleared
    std::atomic<bool> mainPageRequested{false};  // its page, created deferred, was asked for
    std::atomic<bool> ensureVisibleRunning{false};
    // The login window made ahead of the start waits for its fallback show
    // until the login state asks for it.
    std::atomic<bool> loginFallbackDue{false};
    std::atomic<unsigned> mainHides{0};    // counts deliberate hides of the main window
    bool firstSessionEventSeen = false;    // touched only by the one "session-changed" listener
    std::mutex routeMu;
    std::string pendingMainRoute;          // a route waiting for the main page
};

// The window shell application of the program with its main and login
// windows (main_window.h holds the steps that decide which one shows). One
// per run; every component reaches the desktop through it.
class DesktopApp : public std::enable_shared_from_this<DesktopApp> {
public:
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    platform::shell::App& Shell() const { return *shell_; }
    const std::shared_ptr<platform::shell::App>& ShellPtr() const { return shell_; }
    const std::shared_ptr<infra::logger::Logger>& Log() const { return log_; }
    const std::shared_ptr<infra::session::SessionManager>& Session() const { return session_; }
    const std::vector<std::string>& Args() const { return args_; }
    // Started with the whole argument "--hidden" (autostart into the tray).
    bool StartedHidden() const { return hidden_; }
    WindowFlags& Flags() { return flags_; }
    // Runs `fn` once after `delay`; what it throws goes to the crash log under `task`.
    void After(std::chrono::milliseconds delay, std::string task, std::function<void()> fn);
    const std::shared_ptr<foreground::Presenter>& Presenter() const { return presenter_; }

    // The one way the program's events leave for the windows: to everybody,
    // or broadcast with one window's name as sender.
    [[nodiscard]] Status Emit(std::string name, nlohmann::json data);
    [[nodiscard]] Status EmitFrom(std::string sender, std::string name, nlohmann::json data);

    std::optional<platform::shell::Window> Window(std::string_view name) const { return shell_->WindowByName(name); }

    // The application menu; null for an application built without the configuration.
    const std::shared_ptr<AppMenu>& Menu() const { return menu_; }
    void RefreshMenu();

    // Binds the bound services (the group "Services"), before the loop runs.
    [[nodiscard]] Status BindServices(std::vector<platform::shell::BoundService> services);

    // Runs the shell's loop until the operator quits.
    [[nodiscard]] Status Run() { return shell_->Run(); }

private:
    friend Result<std::shared_ptr<DesktopApp>> NewApp(AppDeps deps);
    DesktopApp() = default;

    std::shared_ptr<platform::shell::App> shell_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<infra::session::SessionManager> session_;
    std::shared_ptr<windowpool::Timers> timers_;
    std::shared_ptr<foreground::Presenter> presenter_;
    std::vector<std::string> args_;
    bool hidden_ = false;
    WindowFlags flags_;
    std::shared_ptr<AppMenu> menu_;
};

// Builds the application: the page bundle behind the uploads middleware, the
// single instance with its second-launch hand-over, the web view's data
// folder, the bound services, and the listeners that keep the windows and
// the menu in line with the login. Fails only when the shell cannot attach
// its backend or bind a service.
[[nodiscard]] Result<std::shared_ptr<DesktopApp>> NewApp(AppDeps deps);

// The program's single-instance settings (its id, the build's hand-over key,
// exit code 0), without the second-launch handler NewApp adds.
[[nodiscard]] Result<platform::shell::SingleInstanceOptions> SingleInstanceSettings(
    const std::filesystem::path& instanceDir);

// Claims the one running instance for this launch before anything else of
// the program is built. When another instance runs, hands `args` over to it
// and fails with ErrAnotherInstance. Second launches that come meanwhile
// wait for the application (AppDeps::instance).
[[nodiscard]] Result<std::shared_ptr<platform::shell::SingleInstance>> ClaimSingleInstance(
    const std::vector<std::string>& args, const std::filesystem::path& instanceDir);

// The web view's data folder ("webview2" in the data folder), created when
// missing; empty, after a warning, when it cannot be, and empty without a
// configuration folder: the shell then uses its default.
std::filesystem::path webviewUserDataPath(const std::shared_ptr<infra::logger::Logger>& log);

}  // namespace tellam::host
