#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "infra/session/session_manager.h"
#include "host/desktop_app.h"
#include "service/desktop/not_ready.h"
#include "host/windowsize/window_size_manager.h"
#include "platform/shell/window.h"

// The two windows of the application and the steps that decide which one the
// operator sees: the main window "main" for a logged-in session, the login
// window "login" otherwise. Every step reaches windows by name; a window that
// does not exist is skipped.
namespace tellam::host {

inline const Error ErrMainWindowNotReady = Error::New("主窗口尚未就绪，请稍后重试");

inline constexpr std::string_view kMainTitle = "禾岚会员管理系统";
inline constexpr std::string_view kLoginTitle = "登录 · 禾岚会员管理系统";

platform::shell::WindowOptions MainWindowOptions();
platform::shell::WindowOptions LoginWindowOptions();

// Creates the hidden main window with its remembered size, remembers its size
// from now on and shows it once its page is ready and a session wants it.
[[nodiscard]] Status CreateWindow(DesktopApp& app, const std::shared_ptr<windowsize::WindowSizeManager>& sizes);

// Shows the main window and, for a route that is not empty, sends the main
// page there (at once when it is ready, else when it becomes ready).
[[nodiscard]] Status OpenMainPage(DesktopApp* app, const std::string& route);

// The main window when a session exists, else the login window (the tray,
// the boss key and a second launch).
void ensureMainUI(DesktopApp& app, const infra::session::SessionManager& session);

// ensureMainUI of this application, for the tray, the boss key and the menu;
// it does nothing once the application is gone.
std::function<void()> MainUICaller(DesktopApp& app);

void showMain(DesktopApp& app);
void hideMain(DesktopApp& app);
// The login window: an existing one unchanged (a hidden one stays hidden),
// else a new one that its page shows, or a timer after 2 s.
std::optional<platform::shell::Window> openLogin(DesktopApp& app);
// The login window made ahead of the start, so that the web engine starts
// its processes while the rest of the program is built: hidden, its page
// loading, its fallback show left to the openLogin that asks for it.
void prepareLogin(DesktopApp& app);
void switchToLogin(DesktopApp* app);
void onMainRuntimeReady(DesktopApp& app);
void ensureMainVisible(DesktopApp& app);
void flushPendingMainRoute(DesktopApp* app);
void reconcileWindows(DesktopApp& app, const infra::session::Session& s);
void setPendingMainRoute(DesktopApp& app, std::string route);
std::string takePendingMainRoute(DesktopApp& app);

// What the popup window pool offers the application.
struct PoolHooks {
    std::function<void(bool quiet)> setQuiet;
    std::function<void(bool loggedIn)> onSessionChanged;
    std::function<void(const std::string& window)> onReady;
};

template <class P>
concept WindowPoolLike = requires(P& p, bool b, const std::string& s) {
    p.SetQuiet(b);
    p.OnSessionChanged(b);
    p.OnReady(s);
};

// Connects the pool to the login ("session-changed"), to the spares'
// readiness ("warmup-ready") and to the start mode (quiet after --hidden);
// nothing without an application or a pool.
void BindWindowPool(DesktopApp* app, std::optional<PoolHooks> pool, const infra::session::SessionManager& session);

template <WindowPoolLike P>
void BindWindowPool(DesktopApp* app, const std::shared_ptr<P>& pool, const infra::session::SessionManager& session) {
    if (!pool) return BindWindowPool(app, std::nullopt, session);
    BindWindowPool(app,
                   PoolHooks{[pool](bool quiet) { pool->SetQuiet(quiet); },
                             [pool](bool loggedIn) { pool->OnSessionChanged(loggedIn); },
                             [pool](const std::string& name) { pool->OnReady(name); }},
                   session);
}

}  // namespace tellam::host
