/*
 * Moves the operator between the login window and the main window as sessions come and go, and
 * loads the main page in the background. A session change enters through reconcileWindows, which
 * notes in the flag mainWanted whether the main window should be up; the page reports through
 * onMainRuntimeReady, which sets mainReady, and the window shows once both hold. A route for the
 * main page waits in the same flags until the page can take it. Callbacks and background tasks
 * hold the application weakly and do nothing once it is gone.
 */
#include "host/main_window.h"

#include <chrono>
#include <thread>

#include "infra/crashlog/crashlog.h"
#include "host/tray.h"
#include "host/windowpool/window_adapters.h"
#include "host/windowsize/window_sizes.h"

namespace tellam::host {

namespace shell = platform::shell;
using namespace std::chrono_literals;

namespace {

constexpr int kMainWidth = 1366;
constexpr int kMainHeight = 768;
constexpr int kMainMinWidth = 1024;
constexpr int kMainMinHeight = 640;
// At one try each 100 ms, a wait makes about 30 tries before it gives up with a warning.
constexpr auto kVisibleWait = 3s;
constexpr auto kVisiblePoll = 100ms;
constexpr auto kLoginFallbackShow = 2s;
// Longer than the 2 s of the login fallback, so a login page that never shows its window still has
// it on screen before the main window goes.
constexpr auto kLogoutHideMainFallback = 4s;
// The main page waits for the login window to be on screen, since two pages
// starting at once slow the one the user is waiting for; no longer than this.
constexpr auto kMainPageFallbackLoad = 3s;

void RestoreShowFocus(shell::Window& w) {
    w.Restore();
    w.Show();
    w.Focus();
}

// Declared ahead because showMain and ensureMainVisible call it before its body.
void WaitUntilMainVisible(DesktopApp& app, unsigned hides);

// Fetches the main window's page, created deferred; once only.
void LoadMainPage(DesktopApp& app) {
    auto w = app.Window(kMainWindow);
    // The window is checked before the flag is taken: a call made before the window exists leaves
    // the load to a later one. The exchange lets one of several callers through, so the login
    // window's Shown event, the 3 s timer and a session can all ask without loading the page
    // twice.
    if (!w || app.Flags().mainPageRequested.exchange(true)) return;
    w->SetURL(MainWindowOptions().url);
}

void LoadMainPageOf(const std::weak_ptr<DesktopApp>& weak) {
    if (auto a = weak.lock()) LoadMainPage(*a);
}

// Reads mainWanted when it runs, not when it was armed. After a logout at 0 s and a login at 2 s,
// the 4 s timer finds the flag true and leaves the window alone.
void HideMainUnlessWanted(const std::weak_ptr<DesktopApp>& weak) {
    auto app = weak.lock();
    if (app && !app->Flags().mainWanted.load()) hideMain(*app);
}

}  // namespace

shell::WindowOptions MainWindowOptions() {
    shell::WindowOptions o;
    o.name = std::string(kMainWindow);
    o.title = std::string(kMainTitle);
    o.width = kMainWidth;
    o.height = kMainHeight;
    o.minWidth = kMainMinWidth;
    o.minHeight = kMainMinHeight;
    o.url = "/";
    o.resizable = true;
    o.frameless = true;
    o.hidden = true;
    o.centred = true;
    o.background = shell::Rgba{255, 255, 255, 255};
    // The window starts without a page. LoadMainPage takes the address from these same options
    // later, so url must stay set here.
    o.deferLoad = true;
    return o;
}

// No deferLoad here: the page starts loading as soon as the window is created, since it is the one
// that has to show the window.
shell::WindowOptions LoginWindowOptions() {
    shell::WindowOptions o;
    o.name = std::string(kLoginWindow);
    o.title = std::string(kLoginTitle);
    o.width = 400;
    o.height = 440;
    o.url = "/login.html";
    o.resizable = false;
    o.frameless = true;
    o.hidden = true;
    o.centred = true;
    o.background = shell::Rgba{255, 255, 255, 255};
    return o;
}

Status CreateWindow(DesktopApp& app, const std::shared_ptr<windowsize::WindowSizeManager>& sizes) {
    shell::WindowOptions o = MainWindowOptions();
    // A remembered size replaces width and height; the limits are passed along and stay as they
    // are in the options. A null `sizes` is accepted and gives a window whose size is not
    // remembered.
    windowsize::WindowOptions restored = windowsize::RestoreWindowSize(
        sizes, kMainWindow, {o.width, o.height, o.minWidth, o.minHeight, o.maxWidth, o.maxHeight});
    o.width = restored.Width;
    o.height = restored.Height;
    shell::Window w = TL_TRY(app.Shell().CreateWindow(std::move(o)));
    w.Centre();
    if (sizes) windowsize::RememberWindowSize(sizes, std::string(kMainWindow), *windowpool::SizedShellWindow::Make(w));
    std::weak_ptr<DesktopApp> weak = app.weak_from_this();
    w.On(shell::WindowEventKind::RuntimeReady, [weak](const shell::WindowEvent&) {
        if (auto a = weak.lock()) onMainRuntimeReady(*a);
    });
    app.After(kMainPageFallbackLoad, "main-page-fallback-load", [weak] { LoadMainPageOf(weak); });
    return Ok();
}

void ensureMainUI(DesktopApp& app, const infra::session::SessionManager& session) {
    if (session.Current()) {
        // Wanted is stored before ready is read, while onMainRuntimeReady stores ready before it
        // reads wanted. However the two interleave, at least one side sees both flags set and
        // shows the window; if both do, the show is merely repeated.
        app.Flags().mainWanted.store(true);
        LoadMainPage(app);
        if (app.Flags().mainReady.load()) showMain(app);
        return;
    }
    openLogin(app);
}

std::function<void()> MainUICaller(DesktopApp& app) {
    return [weak = app.weak_from_this()] {
        // The session is looked up at the time of the call, so one caller made at start-up serves
        // logins and logouts that come later.
        if (auto a = weak.lock()) ensureMainUI(*a, *a->Session());
    };
}

void showMain(DesktopApp& app) {
    // Counted before the show: a hide that follows it, however soon, must
    // end the wait below.
    const unsigned hides = app.Flags().mainHides.load();
    // A caller may want the window before its page was ever asked for, for example OpenMainPage
    // while the login window is still hidden.
    LoadMainPage(app);
    if (auto w = app.Window(kMainWindow)) RestoreShowFocus(*w);
    WaitUntilMainVisible(app, hides);
}

void hideMain(DesktopApp& app) {
    // Counted first, so that a wait for the window to show, begun before,
    // gives up instead of bringing it back.
    app.Flags().mainHides.fetch_add(1);
    if (auto w = app.Window(kMainWindow)) w->Hide();
}

// Takes the present count of hides, so hides made before this call do not end the wait.
void ensureMainVisible(DesktopApp& app) { WaitUntilMainVisible(app, app.Flags().mainHides.load()); }

namespace {

// Shows the main window until it is visible, for a while at most; a hide
// of it after the `hides`-th ends the wait.
void WaitUntilMainVisible(DesktopApp& app, unsigned hides) {
    bool expected = false;
    // One wait at a time: a call made while another wait runs returns here.
    if (!app.Flags().ensureVisibleRunning.compare_exchange_strong(expected, true)) return;
    std::weak_ptr<DesktopApp> weak = app.weak_from_this();
    infra::crashlog::Go(app.Log(), "ensure-main-visible", [weak, hides] {
        // Clears the running flag on each way out of the task; without it a single early return
        // would block later waits for good.
        struct Done {
            std::weak_ptr<DesktopApp> weak;
            ~Done() {
                if (auto a = weak.lock()) a->Flags().ensureVisibleRunning.store(false);
            }
        } done{weak};
        const auto deadline = std::chrono::steady_clock::now() + kVisibleWait;
        for (;;) {
            auto app = weak.lock();
            if (!app) return;
            if (std::chrono::steady_clock::now() >= deadline) {
                auto w = app->Window(kMainWindow);
                // A window the user has hidden is no failure to show. With `hides` at 2, one hide
                // makes the count 3 and no warning is logged.
                if (w && !w->IsVisible() && app->Flags().mainHides.load() == hides) {
                    app->Log()->Warn("主窗口启动后仍未显示，可从系统托盘唤起", {{"window", std::string(kMainWindow)}});
                }
                return;
            }
            // Checked and shown in one step on the UI thread: a hide counts
            // itself before it queues its own step there, so a hide since the
            // wait began, which is what the user wants now, always wins.
            bool settled = false;
            const bool ran = app->Shell().Ui().Invoke([&] {
                auto w = app->Window(kMainWindow);
                settled = !w || w->IsVisible() || app->Flags().mainHides.load() != hides;
                if (!settled) RestoreShowFocus(*w);
            });
            // A step that could not run on the UI thread ends the wait just as a settled one does.
            if (!ran || settled) return;
            // Let go before sleeping, so that this thread does not keep the application alive
            // through the pause.
            app.reset();
            std::this_thread::sleep_for(kVisiblePoll);
        }
    });
}

}  // namespace

namespace {

std::optional<shell::Window> CreateLogin(DesktopApp& app) {
    auto created = app.Shell().CreateWindow(LoginWindowOptions());
    if (!created) {
        app.Log()->Warn("创建登录窗口失败", {{"error", created.error()}});
        return std::nullopt;
    }
    created->Centre();
    std::weak_ptr<DesktopApp> weak = app.weak_from_this();
    // The login window coming on screen is what releases the main page.
    created->On(shell::WindowEventKind::Shown, [weak](const shell::WindowEvent&) { LoadMainPageOf(weak); });
    return *created;
}

// Shows the login window after a while should its page not show it.
void ArmLoginFallback(DesktopApp& app) {
    std::weak_ptr<DesktopApp> weak = app.weak_from_this();
    app.After(kLoginFallbackShow, "login-window-fallback-show", [weak] {
        auto a = weak.lock();
        if (!a) return;
        // Looked up again when the timer fires: a login window closed within the 2 s is not found,
        // and nothing is shown.
        if (auto w = a->Window(kLoginWindow)) {
            w->Show();
            w->Focus();
        }
    });
}

}  // namespace

void prepareLogin(DesktopApp& app) {
    if (app.Window(kLoginWindow) || !CreateLogin(app)) return;
    // Noted instead of armed: the 2 s should count from the moment the window is asked for, not
    // from this early creation.
    app.Flags().loginFallbackDue.store(true);
}

std::optional<shell::Window> openLogin(DesktopApp& app) {
    if (auto existing = app.Window(kLoginWindow)) {
        if (existing->IsVisible()) {
            RestoreShowFocus(*existing);
        } else if (app.Flags().loginFallbackDue.exchange(false)) {
            ArmLoginFallback(app);
        }
        return existing;
    }
    auto created = CreateLogin(app);
    if (created) ArmLoginFallback(app);
    return created;
}

void switchToLogin(DesktopApp* app) {
    if (app == nullptr) return;
    auto main = app->Window(kMainWindow);
    if (!main || !main->IsVisible()) {
        openLogin(*app);
        return;
    }
    auto login = openLogin(*app);
    // There is no Shown event to wait for when creation failed or the window is already on screen.
    if (!login || login->IsVisible()) {
        hideMain(*app);
        return;
    }
    // Hide the main window only once the login window is there to take its
    // place, and not at all when a new login wants it back meanwhile.
    std::weak_ptr<DesktopApp> weak = app->weak_from_this();
    // The event and the timer may both run. Each checks mainWanted again, and a second hide
    // changes nothing on screen.
    login->On(shell::WindowEventKind::Shown, [weak](const shell::WindowEvent&) { HideMainUnlessWanted(weak); });
    app->After(kLogoutHideMainFallback, "logout-hide-main-fallback",
                           [weak] { HideMainUnlessWanted(weak); });
}

void reconcileWindows(DesktopApp& app, const infra::session::Session& s) {
    WindowFlags& f = app.Flags();
    if (!f.firstSessionEventSeen) {
        f.firstSessionEventSeen = true;
        // The restore at start-up: a program started into the tray stays
        // there, as long as a tray can call it back.
        if (app.StartedHidden() && StartHiddenInTray(app.Shell(), *app.Log())) {
            // The page loads but mainWanted is left alone, so its readiness does not bring the
            // window up; ensureMainUI does that when the user calls.
            LoadMainPage(app);
            return;
        }
    }
    if (s.AdminID != 0) {
        f.mainWanted.store(true);
        LoadMainPage(app);
        if (f.mainReady.load()) showMain(app);
        return;
    }
    // Cleared before switchToLogin, because the hide it sets up is skipped while the flag is true.
    f.mainWanted.store(false);
    switchToLogin(&app);
}

void onMainRuntimeReady(DesktopApp& app) {
    app.Flags().mainReady.store(true);
    if (app.Flags().mainWanted.load()) showMain(app);
    flushPendingMainRoute(&app);
}

void setPendingMainRoute(DesktopApp& app, std::string route) {
    std::lock_guard lock(app.Flags().routeMu);
    app.Flags().pendingMainRoute = std::move(route);
}

std::string takePendingMainRoute(DesktopApp& app) {
    std::lock_guard lock(app.Flags().routeMu);
    // Read and emptied under one lock, so two flushes at the same time cannot both send the route.
    return std::exchange(app.Flags().pendingMainRoute, std::string());
}

void flushPendingMainRoute(DesktopApp* app) {
    if (app == nullptr) return;
    std::string route = takePendingMainRoute(*app);
    if (!route.empty()) Ignore(app->Emit("menu-navigate", route), "主窗口只是停在原页面");
}

Status OpenMainPage(DesktopApp* app, const std::string& route) {
    if (app == nullptr) return Fail(service::ErrAppNotReady);
    if (!app->Window(kMainWindow)) return Fail(ErrMainWindowNotReady);
    // Set after both checks, so a failed call leaves no wish behind that would show the window
    // later.
    app->Flags().mainWanted.store(true);
    // Stored before mainReady is read below. If the page becomes ready in between, both sides try
    // to flush, and the one that takes the route first sends it.
    if (!route.empty()) setPendingMainRoute(*app, route);
    showMain(*app);
    std::weak_ptr<DesktopApp> weak = app->weak_from_this();
    infra::crashlog::Go(app->Log(), "connector-present-main", [weak] {
        auto a = weak.lock();
        if (!a) return;
        auto w = a->Window(kMainWindow);
        if (!w) return;
        if (a->Presenter()) {
            windowpool::PresentableShellWindow target(*w);
            a->Presenter()->Present(&target);
        } else {
            w->Focus();
        }
    });
    if (!route.empty() && app->Flags().mainReady.load()) flushPendingMainRoute(app);
    return Ok();
}

void BindWindowPool(DesktopApp* app, std::optional<PoolHooks> pool, const infra::session::SessionManager& session) {
    if (app == nullptr || !pool) return;
    if (pool->setQuiet) pool->setQuiet(app->StartedHidden());
    // Shared, since both listeners outlive this call and use the same hooks.
    auto hooks = std::make_shared<PoolHooks>(std::move(*pool));
    app->Shell().On("session-changed", [hooks](const shell::Event& e) {
        if (!e.data.is_object() || !hooks->onSessionChanged) return;
        auto s = infra::session::SessionFromJson(e.data.dump());
        if (s) hooks->onSessionChanged(s->AdminID != 0);
    });
    app->Shell().On("warmup-ready", [hooks](const shell::Event& e) {
        if (hooks->onReady) hooks->onReady(e.data.is_string() ? e.data.get<std::string>() : std::string());
    });
    // Reported after the listeners are in place: a login before this call is picked up here, one
    // after it by the listener.
    if (hooks->onSessionChanged) hooks->onSessionChanged(session.Current().has_value());
}

}  // namespace tellam::host
