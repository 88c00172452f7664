/*
 * Runs the whole application on a headless shell and checks which window is on screen after
 * logins, logouts, page readiness and passing time. The Desktop fixture runs the shell's loop on a
 * thread of its own, while the test thread changes the session, simulates the page's readiness and
 * moves a manual clock. Since effects arrive on other threads, a test waits with WaitFor for what
 * must happen and calls Settle before it asserts that something did not.
 */
#include "host/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "infra/session/session_manager.h"
#include "host/desktop_app.h"
#include "host/tray.h"
#include "host/windowpool/manual_timers.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/shell/single_instance.h"
#include "platform/shell/testdata/test_support.h"
#include "tellam/single_instance.h"
#include "testing/temp_dir.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;
using namespace std::chrono_literals;

// Has the three methods that WindowPoolLike asks for and records calls as text. The lock is needed
// because the test reads the list while the shell's listeners add to it; Calls returns a copy for
// the same reason.
struct FakePool {
    std::mutex mu;
    std::vector<std::string> calls;
    void SetQuiet(bool quiet) { Add(quiet ? "quiet" : "not quiet"); }
    void OnSessionChanged(bool loggedIn) { Add(loggedIn ? "logged in" : "logged out"); }
    void OnReady(const std::string& name) { Add("ready " + name); }
    void Add(std::string c) {
        std::lock_guard lock(mu);
        calls.push_back(std::move(c));
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mu);
        return calls;
    }
};

const shell::EmbeddedFile kPageFiles[] = {{"/index.html", "<!doctype html><title>t</title>"}};
const shell::EmbeddedBundle kPages{kPageFiles, 1};

// The defaults describe a first start without a session; a test names only what differs. With
// singleInstance off, a test makes no claim that a second start could run into.
struct Setup {
    std::vector<std::string> args;
    bool restoredSession = false;  // a session file from the last run
    bool createMain = true;
    bool singleInstance = false;
};

// The application on a headless shell whose loop runs on its own thread. A
// bound service stands in for the account service's start-up hook, which
// restores the last login.
class Desktop {
public:
    explicit Desktop(Setup setup) {
        log_ = std::make_shared<infra::logger::Logger>(sink_);
        session_ = infra::session::NewManager(log_);
        if (setup.restoredSession) {
            // Writes through a second manager to the file the real one will read, so the login
            // reaches the application by Restore, as after a restart, and not by a direct Set.
            infra::session::SessionManager writer(infra::logger::NewDiscard(), session_->file());
            EXPECT_TRUE(writer.Set(Sample()));
        }
        // Fulfilled on the failure path as well, or the constructor would wait for ever when
        // NewApp fails.
        std::promise<void> ready;
        // The backend, the application and its loop live on this one thread, which thereby is the
        // UI thread of the test.
        ui_ = std::thread([&] {
            auto backend = std::make_unique<shell::headless::HeadlessBackend>();
            // Kept before ownership moves into the dependencies; the pointer is good for as long
            // as the application holds its backend.
            backend_ = backend.get();
            AppDeps d;
            d.pages = &kPages;
            d.log = log_;
            d.session = session_;
            d.args = setup.args;
            d.backend = std::move(backend);
            d.timers = timers_;
            d.singleInstance = setup.singleInstance;
            d.instanceDir = runtime_.path();
            d.handleSignals = false;
            shell::BoundService restorer("Restorer");
            restorer.OnStartup([s = session_]() -> Status {
                s->Restore();
                return Ok();
            });
            d.services.push_back(std::move(restorer));
            auto app = NewApp(std::move(d));
            if (!app) {
                ADD_FAILURE() << app.error().Text();
                ready.set_value();
                return;
            }
            app_ = *app;
            if (setup.createMain) {
                // Created before Run, so the main window is there when the start-up restore
                // announces the session. Null sizes give the default 1366 by 768.
                EXPECT_TRUE(CreateWindow(*app_, nullptr));
            }
            // Registered before Run, or the start event could pass unheard and the wait below
            // would run out.
            app_->Shell().On(std::string(shell::kApplicationStarted), [this](const shell::Event&) { started_ = true; });
            ready.set_value();
            EXPECT_TRUE(app_->Run());
        });
        ready.get_future().wait();
        EXPECT_TRUE(WaitFor([&] { return started_.load(); }));
        // The restore's "session-changed" and whatever it asked for.
        Settle();
    }
    // Everything handed to the UI thread and the event listeners so far has
    // run: what has not happened by now will not happen on its own.
    void Settle() { app_->Shell().WaitIdle(); }

    // Quit lets Run return and the join follows before members are destroyed, since the thread
    // uses them through `this`.
    ~Desktop() {
        if (app_) app_->Shell().Quit();
        if (ui_.joinable()) ui_.join();
    }

    // AdminID 7 is what makes this a login: reconcileWindows takes 0 as no session.
    static infra::session::Session Sample() {
        return {7, "cashier7", "小七", "cashier", std::chrono::system_clock::now()};
    }

    DesktopApp& app() { return *app_; }
    shell::headless::HeadlessBackend& backend() { return *backend_; }
    infra::session::SessionManager& session() { return *session_; }
    windowpool::ManualTimers& timers() { return *timers_; }
    // Compares the exact delay, which is how the tests tell the 2000 ms login fallback from the
    // 4000 ms logout one.
    bool Pending(std::chrono::milliseconds delay) {
        auto p = timers_->Pending();
        return std::find(p.begin(), p.end(), delay) != p.end();
    }
    const std::filesystem::path& runtimeDir() const { return runtime_.path(); }

    // A window that does not exist counts as not visible, so a test that cares about the
    // difference asks Exists too.
    bool Visible(std::string_view name) {
        auto w = app_->Window(name);
        return w && w->IsVisible();
    }
    bool Exists(std::string_view name) { return app_->Window(name).has_value(); }
    // The routes sent to the main page, in the order they were pushed; other events are left out.
    std::vector<std::string> Navigations() {
        std::vector<std::string> out;
        for (const auto& e : backend_->PagePushes()) {
            if (e.name == "menu-navigate") out.push_back(e.data.get<std::string>());
        }
        return out;
    }
    bool Logged(std::string_view msg) {
        for (const auto& r : sink_->Records()) {
            if (r["msg"] == msg) return true;
        }
        return false;
    }
    void Login() { ASSERT_TRUE(session_->Set(Sample())); }
    void Logout() { ASSERT_TRUE(session_->Clear()); }

private:
    // Declared first and so destroyed last: the data and runtime directories outlast the session
    // manager and the application that use them.
    tellam::testing::ScopedDataDir data_;
    tellam::testing::TempDir runtime_;
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<infra::session::SessionManager> session_;
    std::shared_ptr<windowpool::ManualTimers> timers_ = std::make_shared<windowpool::ManualTimers>();
    std::thread ui_;
    std::shared_ptr<DesktopApp> app_;
    shell::headless::HeadlessBackend* backend_ = nullptr;
    std::atomic<bool> started_{false};
};

TEST(HiddenFlag, OnlyTheWholeArgumentCounts) {
    struct Case {
        std::vector<std::string> args;
        bool hidden;
    } cases[] = {
        {{}, false},
        {{"--hidden"}, true},
        {{"--headless", "--hidden"}, true},
        {{"--hidden=1"}, false},
        {{"--hiddenx"}, false},
        {{"-hidden"}, false},
    };
    // Prints the arguments on a failure, as the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(HasHiddenArg(c.args), c.hidden) << ::testing::PrintToString(c.args);
}

TEST(Windows, OptionsOfTheTwoWindows) {
    auto m = MainWindowOptions();
    EXPECT_EQ(m.name, "main");
    EXPECT_EQ(m.title, "禾岚会员管理系统");
    EXPECT_EQ(std::tie(m.width, m.height, m.minWidth, m.minHeight), std::make_tuple(1366, 768, 1024, 640));
    EXPECT_EQ(m.url, "/");
    EXPECT_TRUE(m.hidden && m.frameless && m.resizable && m.centred);
    auto l = LoginWindowOptions();
    EXPECT_EQ(l.name, "login");
    EXPECT_EQ(l.title, "登录 · 禾岚会员管理系统");
    // The login window sets no minimum size, hence the two zeros.
    EXPECT_EQ(std::tie(l.width, l.height, l.minWidth, l.minHeight), std::make_tuple(400, 440, 0, 0));
    EXPECT_EQ(l.url, "/login.html");
    EXPECT_TRUE(l.hidden && l.frameless && l.centred);
    EXPECT_FALSE(l.resizable);
}

TEST(Windows, TheMainWindowTakesItsRememberedSize) {
    tellam::testing::ScopedDataDir data;
    auto sizes = windowsize::NewManager(infra::logger::NewDiscard());
    // Differs from the default 1366 by 768 and lies above the minimum of 1024 by 640, so the size
    // found below can only be the recorded one.
    sizes->Record("main", 1500, 900);
    auto session = infra::session::NewManager(infra::logger::NewDiscard());
    AppDeps d;
    d.pages = &kPages;
    d.session = session;
    d.backend = std::make_unique<shell::headless::HeadlessBackend>();
    d.singleInstance = false;
    d.handleSignals = false;
    // The loop is never run here: the size is already applied when the window is created.
    auto app = NewApp(std::move(d));
    ASSERT_TRUE(app);
    ASSERT_TRUE(CreateWindow(**app, sizes));
    auto w = (*app)->Window("main");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->GetSize(), (shell::Size{1500, 900}));
    EXPECT_FALSE(w->IsVisible());
}

TEST(Windows, WithoutASessionTheLoginWindowOpensAndItsPageOrTheTimerShowsIt) {
    Desktop d({});
    ASSERT_TRUE(WaitFor([&] { return d.Exists("login"); }));
    EXPECT_FALSE(d.Visible("login"));
    EXPECT_FALSE(d.Visible("main"));
    EXPECT_TRUE(d.Pending(2000ms));
    // One millisecond short of the 2 s fallback, then the last one, which pins the delay from both
    // sides.
    d.timers().Advance(1999ms);
    EXPECT_FALSE(d.Visible("login"));
    d.timers().Advance(1ms);
    EXPECT_TRUE(d.Visible("login"));
    // The main page's readiness alone shows nothing.
    d.backend().SimulateRuntimeReady("main");
    d.Settle();
    EXPECT_FALSE(d.Visible("main"));
}

// The login page starts alone; the hidden main page follows once the login
// window is on screen, or at once when no login window is coming.
TEST(Windows, TheMainPageWaitsUntilTheLoginWindowShows) {
    Desktop d({});
    ASSERT_TRUE(WaitFor([&] { return d.Exists("login"); }));
    EXPECT_EQ(d.app().Window("main")->URL(), "");
    // Showing the login window at 2000 ms is what loads the main page here; the page's own 3 s
    // fallback has not come due.
    d.timers().Advance(2000ms);
    ASSERT_TRUE(d.Visible("login"));
    d.Settle();
    EXPECT_EQ(d.app().Window("main")->URL(), "/");
}

TEST(Windows, WithoutALoginWindowTheMainPageLoadsAtOnce) {
    // The manual clock does not move, so the 3 s fallback cannot be what loads the page. With
    // --hidden the load comes from the start into the tray, with a restored session from the
    // session itself.
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "started into the tray" : "restored session");
        Desktop d({.args = hidden ? std::vector<std::string>{"--hidden"} : std::vector<std::string>{},
                   .restoredSession = !hidden});
        d.Settle();
        EXPECT_FALSE(d.Exists("login"));
        EXPECT_EQ(d.app().Window("main")->URL(), "/");
    }
}

TEST(Windows, ARestoredSessionShowsTheMainWindowWhenItsPageIsReady) {
    Desktop d({.args = {}, .restoredSession = true});
    // The session wants the window but its page has not reported yet, and both are needed.
    EXPECT_FALSE(d.Visible("main"));
    d.backend().SimulateRuntimeReady("main");
    ASSERT_TRUE(WaitFor([&] { return d.Visible("main"); }));
    EXPECT_FALSE(d.Exists("login"));
}

TEST(Windows, HiddenWithASessionStaysInTheTrayUntilCalledUp) {
    Desktop d({.args = {"--hidden"}, .restoredSession = true});
    d.backend().SimulateRuntimeReady("main");
    // Gives a wrong show the time to happen; without it the check would pass merely for being
    // early.
    d.Settle();
    EXPECT_FALSE(d.Visible("main"));
    EXPECT_FALSE(d.Exists("login"));
    // The page reported while nobody wanted the window. This call sets the wish, finds the page
    // ready and shows the window without another readiness event.
    ensureMainUI(d.app(), d.session());
    EXPECT_TRUE(WaitFor([&] { return d.Visible("main"); }));
}

TEST(Windows, HiddenWithoutASessionOpensTheLoginWindowOnlyWhenCalledUp) {
    Desktop d({.args = {"--hidden"}});
    d.Settle();
    EXPECT_FALSE(d.Exists("login"));
    ensureMainUI(d.app(), d.session());
    // No wait is needed: ensureMainUI creates the login window within the call. It stays hidden
    // from the check's point of view only in that no main window shows.
    EXPECT_TRUE(d.Exists("login"));
    EXPECT_FALSE(d.Visible("main"));
}

TEST(Windows, ALoginBeforeTheMainPageIsReadyShowsTheMainWindowWhenItIs) {
    Desktop d({});
    d.Login();
    // The login has been handled and has set mainWanted by now, so what keeps the window away is
    // the page alone.
    d.Settle();
    EXPECT_FALSE(d.Visible("main"));
    d.backend().SimulateRuntimeReady("main");
    EXPECT_TRUE(WaitFor([&] { return d.Visible("main"); }));
}

TEST(Windows, OpenMainPageKeepsTheLastRouteUntilTheMainPageIsReady) {
    Desktop d({});
    ASSERT_TRUE(OpenMainPage(&d.app(), "/members"));
    // Replaces "/members": one route is kept, not a queue, so "/pos" is the single navigation once
    // the page is ready.
    ASSERT_TRUE(OpenMainPage(&d.app(), "/pos"));
    d.Settle();
    EXPECT_TRUE(d.Navigations().empty());
    d.backend().SimulateRuntimeReady("main");
    ASSERT_TRUE(WaitFor([&] { return !d.Navigations().empty(); }));
    EXPECT_TRUE(WaitFor([&] { return d.Visible("main"); }));
    d.Settle();
    EXPECT_EQ(d.Navigations(), std::vector<std::string>{"/pos"});

    // Ready now: a route goes at once; an empty one sends nothing.
    ASSERT_TRUE(OpenMainPage(&d.app(), "/dashboard"));
    ASSERT_TRUE(OpenMainPage(&d.app(), ""));
    // "/pos" from before and "/dashboard" make two; Settle then gives a third, from the empty
    // route, the chance to appear.
    ASSERT_TRUE(WaitFor([&] { return d.Navigations().size() == 2; }));
    d.Settle();
    EXPECT_EQ(d.Navigations(), (std::vector<std::string>{"/pos", "/dashboard"}));
}

TEST(Windows, OpenMainPageNeedsTheApplicationAndTheMainWindow) {
    EXPECT_TRUE(OpenMainPage(nullptr, "/pos").error().Is(service::ErrAppNotReady));
    Desktop d({.args = {}, .createMain = false});
    auto st = OpenMainPage(&d.app(), "/pos");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrMainWindowNotReady));
    EXPECT_EQ(st.error().Text(), "主窗口尚未就绪，请稍后重试");
    // The missing window is found before the wish is recorded, so a main window made later would
    // not pop up because of this failed call.
    EXPECT_FALSE(d.app().Flags().mainWanted.load());
}

// Logged in with the main window on screen.
void LogInWithMainShown(Desktop& d) {
    d.Login();
    d.backend().SimulateRuntimeReady("main");
    ASSERT_TRUE(WaitFor([&] { return d.Visible("main"); }));
    ASSERT_TRUE(d.app().Window("login"));
    // Closes the login window left from the start, so that a login window seen after a logout is a
    // new one, with its handlers and timer freshly set.
    d.app().Window("login")->Close();
    ASSERT_TRUE(WaitFor([&] { return !d.Exists("login"); }));
    // The main window may be on screen before the runtime's readiness has
    // been handled, which shows it once more: a hide that the test makes
    // next must come after that.
    d.Settle();
}

TEST(Windows, ALogoutHidesTheMainWindowOnceTheLoginWindowShows) {
    Desktop d({});
    LogInWithMainShown(d);
    d.Logout();
    ASSERT_TRUE(WaitFor([&] { return d.Exists("login"); }));
    EXPECT_TRUE(d.Visible("main"));  // until the login window takes its place
    // Stands in for the login page showing its window; the Shown event then hides the main one.
    d.app().Window("login")->Show();
    EXPECT_TRUE(WaitFor([&] { return !d.Visible("main"); }));
}

TEST(Windows, ALogoutHidesTheMainWindowAfterFourSecondsAtTheLatest) {
    Desktop d({});
    LogInWithMainShown(d);
    d.Logout();
    // The logout is handled on another thread. Moving the clock before the timer is armed would
    // leave it with its full 4 s to go.
    ASSERT_TRUE(WaitFor([&] { return d.Pending(4000ms); }));
    // The login window never shows: its own 2-second fallback finds it gone.
    d.app().Window("login")->Close();
    ASSERT_TRUE(WaitFor([&] { return !d.Exists("login"); }));
    // 3999 ms and then 1 ms: the main window must last until exactly the fourth second. With the
    // login window closed, the timer is the only thing left to hide it.
    d.timers().Advance(3999ms);
    EXPECT_TRUE(d.Visible("main"));
    d.timers().Advance(1ms);
    EXPECT_FALSE(d.Visible("main"));
}

TEST(Windows, ALoginWithinFourSecondsOfALogoutKeepsTheMainWindow) {
    Desktop d({});
    LogInWithMainShown(d);
    d.Logout();
    ASSERT_TRUE(WaitFor([&] { return d.Pending(4000ms); }));
    d.timers().Advance(2000ms);
    d.Login();
    // The login must be recorded before the clock reaches 4 s, since the logout timer reads
    // mainWanted at that moment.
    ASSERT_TRUE(WaitFor([&] { return d.app().Flags().mainWanted.load(); }));
    d.app().Window("login")->Show();  // the login page comes up late
    // Completes the 4 s: the timer fires, finds the main window wanted again and does not hide it.
    d.timers().Advance(2000ms);
    d.Settle();
    EXPECT_TRUE(d.Visible("main"));
}

TEST(Windows, ALogoutWhileTheMainWindowIsHiddenOnlyOpensTheLoginWindow) {
    Desktop d({});
    LogInWithMainShown(d);
    hideMain(d.app());
    d.Logout();
    ASSERT_TRUE(WaitFor([&] { return d.Exists("login"); }));
    d.Settle();
    // With nothing on screen to replace, switchToLogin opens the login window and arms no delayed
    // hide.
    EXPECT_FALSE(d.Pending(4000ms));
    EXPECT_FALSE(d.Visible("main"));
}

TEST(Windows, AHiddenLoginWindowIsNeitherShownNorMadeAgain) {
    Desktop d({});
    ASSERT_TRUE(WaitFor([&] { return d.Exists("login"); }));
    auto first = openLogin(d.app());
    auto second = openLogin(d.app());
    ASSERT_TRUE(first && second);
    // Equal cores mean that both calls returned the same window and not a second one of the same
    // name.
    EXPECT_EQ(first->Core(), second->Core());
    EXPECT_FALSE(second->IsVisible());
}

TEST(Windows, ASecondLaunchCallsUpTheWindowOfTheLoginState) {
    Desktop d({.args = {}, .restoredSession = true, .singleInstance = true});
    d.backend().SimulateRuntimeReady("main");
    ASSERT_TRUE(WaitFor([&] { return d.Visible("main"); }));
    // Hidden first, so that its being visible at the end is the work of the second launch.
    hideMain(d.app());

    shell::SingleInstanceOptions si;
    si.appId = build::kSingleInstanceID;
    si.key = *shell::ParseHandoverKey(build::kSingleInstanceKey);
    si.runtimeDir = d.runtimeDir();
    // Same id, key and directory as the running application, so this claim must fail; the launch
    // is handed to the first instance, which calls up its window. The empty callback is there for
    // a claim that succeeds.
    auto second = shell::SingleInstance::Claim(si, {{"--from-test"}, "/"}, [](shell::SecondLaunch) {}, {});
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().Is(shell::ErrAnotherInstance));
    EXPECT_TRUE(WaitFor([&] { return d.Visible("main"); }));
    EXPECT_TRUE(WaitFor([&] { return d.Logged("检测到第二个实例启动，已唤起现有窗口"); }));
}

TEST(WindowPool, IsWiredToTheLoginTheSparesAndTheStartMode) {
    struct Case {
        std::vector<std::string> args;
        bool restored;
        // What binding alone reports, in order: the start mode, then the present login state.
        std::vector<std::string> bound;
    } cases[] = {
        {{}, false, {"not quiet", "logged out"}},
        {{"--hidden"}, true, {"quiet", "logged in"}},
    };
    for (const auto& c : cases) {
        Desktop d({.args = c.args, .restoredSession = c.restored});
        auto pool = std::make_shared<FakePool>();
        BindWindowPool(&d.app(), pool, d.session());
        EXPECT_EQ(pool->Calls(), c.bound);
        d.Login();
        ASSERT_TRUE(d.app().Emit("warmup-ready", "w3"));
        // Two more calls than at binding: the login and the spare's readiness. They come through
        // separate events, so the checks below look for each without relying on their order. In
        // the second case "logged in" was there before, and the count is what shows the new one.
        ASSERT_TRUE(WaitFor([&] { return pool->Calls().size() == c.bound.size() + 2; }));
        auto calls = pool->Calls();
        EXPECT_THAT(calls, ::testing::Contains("logged in"));
        EXPECT_THAT(calls, ::testing::Contains("ready w3"));
    }
    // Nothing to bind without an application or a pool.
    BindWindowPool(nullptr, std::make_shared<FakePool>(), *infra::session::NewManager(infra::logger::NewDiscard()));
    Desktop d({});
    // An empty pool pointer goes through the template, which passes on no hooks, so nothing is
    // registered and no null pool is called.
    BindWindowPool(&d.app(), std::shared_ptr<FakePool>(), d.session());
}

}  // namespace
}  // namespace tellam::host
