#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "infra/session/manager.h"
#include "host/app.h"
#include "service/desktop/not_ready.h"
#include "host/windowsize/manager.h"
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
[[nodiscard]] Status CreateWindow(App& app, const std::shared_ptr<windowsize::Manager>& sizes);

// Shows the main window and, for a route that is not empty, sends the main
// page there (at once when it is ready, else when it becomes ready).
[[nodiscard]] Status OpenMainPage(App* app, const std::string& route);

// The main window when a session exists, else the login window (the tray,
// the boss key and a second launch).
void ensureMainUI(App& app, const infra::session::Manager& session);

// ensureMainUI of this application, for the tray, the boss key and the menu;
// it does nothing once the application is gone.
std::function<void()> MainUICaller(App& app);

void showMain(App& app);
void hideMain(App& app);
// The login window: an existing one unchanged (a hidden one stays hidden),
// else a new one that its page shows, or a timer after 2 s.
std::optional<platform::shell::Window> openLogin(App& app);
void switchToLogin(App* app);
void onMainRuntimeReady(App& app);
void ensureMainVisible(App& app);
void flushPendingMainRoute(App* app);
void reconcileWindows(App& app, const infra::session::Session& s);
void setPendingMainRoute(App& app, std::string route);
std::string takePendingMainRoute(App& app);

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
void BindWindowPool(App* app, std::optional<PoolHooks> pool, const infra::session::Manager& session);

template <WindowPoolLike P>
void BindWindowPool(App* app, const std::shared_ptr<P>& pool, const infra::session::Manager& session) {
    if (!pool) return BindWindowPool(app, std::nullopt, session);
    BindWindowPool(app,
                   PoolHooks{[pool](bool quiet) { pool->SetQuiet(quiet); },
                             [pool](bool loggedIn) { pool->OnSessionChanged(loggedIn); },
                             [pool](const std::string& name) { pool->OnReady(name); }},
                   session);
}

}  // namespace tellam::host
