/*
 * Runs the popup functions against a shell application on a headless backend, so visibility, focus
 * and closing are read back from its windows. The fixture starts the application and then attaches
 * a popup pool to it. Tests create windows either directly through the application, where the pool
 * does not know them, or through the pool, which gives them a title. Outcomes are read from the
 * window list, from an in-memory log and from the events pushed to pages. The pool's timers are
 * moved by hand, whereas the watcher's delay runs in real time.
 */
#include "host/popup_windows.h"

#include <gtest/gtest.h>

#include "host/windowpool/manual_timers.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using namespace std::chrono_literals;
using shell::testing::RunningApp;
using shell::testing::WaitFor;

class PopupWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp before app and pool are set, and the test body is
        // then not run.
        ASSERT_TRUE(running.WaitStarted());
        app = running.shared();
        pool = std::make_shared<windowpool::PopupPool>(log, nullptr, windowpool::PopupPool::Deps{timers, {}});
        pool->AttachApp(app);
    }

    // Goes past the pool, so the list has to title such a window from its name alone.
    shell::Window Make(std::string name, bool visible = true) {
        return app->CreateWindow({.name = std::move(name), .hidden = !visible}).value();
    }
    // The route is derived from the kind: "pos" gives "/pos". The window stays hidden until the
    // test shows it.
    shell::Window Pooled(std::string kind, std::string title) {
        windowpool::Request r;
        r.Kind = std::move(kind);
        r.Route = "/" + r.Kind;
        r.Title = std::move(title);
        r.Width = 800;
        r.Height = 600;
        return pool->Acquire(r).value();
    }
    // Compares the whole message, so a reworded log text yields an empty result here, not an
    // error.
    std::vector<nlohmann::ordered_json> Logged(std::string_view msg) {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink->Records()) {
            if (r["msg"] == msg) out.push_back(r);
        }
        return out;
    }
    // Collects the payloads in push order and also checks that each matching push carries an empty
    // sender.
    std::vector<nlohmann::json> Changes() {
        std::vector<nlohmann::json> out;
        for (const auto& e : running.backend().PagePushes()) {
            if (e.name == "popup-windows-changed") {
                EXPECT_EQ(e.sender, "");
                out.push_back(e.data);
            }
        }
        return out;
    }

    // The order of these members matters: log is built from sink, and app and pool are released
    // before running is torn down.
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    RunningApp running{shell::AppOptions{}, shell::headless::HeadlessOptions{}, nullptr};
    std::shared_ptr<shell::App> app;
    std::shared_ptr<windowpool::ManualTimers> timers = std::make_shared<windowpool::ManualTimers>();
    std::shared_ptr<windowpool::PopupPool> pool;
};

TEST_F(PopupWindowsTest, ListOrderPoolThenKnownThenByteOrder) {
    Make("main");
    Make("w3");  // visible windows the pool does not know
    Make("w12");
    Make("updater");
    Make("login");
    // The spare w1 is taken after w2 opened, so the pool's order is not the
    // names' order.
    pool->OnSessionChanged(true);
    timers->Advance(windowpool::PopupPool::kRefillAfterLogin);
    // The spare w1 exists but has not reported ready, so this request gets a new window, w2. Once
    // OnReady has named w1, the next request takes it.
    auto pos = Pooled("pos", "收银台");
    pool->OnReady("w1");
    auto recharge = Pooled("recharge", "充值");
    ASSERT_EQ(pos.Name(), "w2");
    ASSERT_EQ(recharge.Name(), "w1");
    // The four are w3, w12, updater and login; main is left out although it is visible.
    EXPECT_EQ(OpenPopupWindows(app, pool.get()).size(), 4u) << "pool windows not shown yet are not open";

    pos.Show();
    recharge.Show();
    auto got = OpenPopupWindows(app, pool.get());
    // w12 comes before w3 because names are compared byte by byte and '1' is below '3'; a numeric
    // order would swap them.
    std::vector<PopupWindow> want{{"w2", "收银台"}, {"w1", "充值"},       {"login", "登录"},
                                  {"updater", "软件更新"}, {"w12", "弹出窗口"}, {"w3", "弹出窗口"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(nlohmann::json(got[2]), (nlohmann::json{{"name", "login"}, {"title", "登录"}}));

    pos.Hide();
    EXPECT_EQ(OpenPopupWindows(app, pool.get()).front(), (PopupWindow{"w1", "充值"}));
    // Without the pool, w1 is still visible but joins the untitled rest, so login leads the list
    // and w3 ends it.
    auto withoutPool = OpenPopupWindows(app, nullptr);
    EXPECT_EQ(withoutPool.front(), (PopupWindow{"login", "登录"}));
    EXPECT_EQ(withoutPool.back(), (PopupWindow{"w3", "弹出窗口"}));
    EXPECT_TRUE(OpenPopupWindows(nullptr, pool.get()).empty());
}

TEST_F(PopupWindowsTest, HasOpenPopupsIgnoresMainAndHiddenWindows) {
    EXPECT_FALSE(HasOpenPopupWindows(nullptr));
    Make("main");
    Make("w1", false);
    EXPECT_FALSE(HasOpenPopupWindows(app));
    auto w = Make("w2");
    w.Minimise();
    EXPECT_TRUE(HasOpenPopupWindows(app)) << "a minimised window is still open";
}

TEST_F(PopupWindowsTest, FocusAndCloseActOnOpenPopupsOnly) {
    auto main = Make("main");
    auto spare = Make("w9", false);
    auto w = Make("w1");
    // The popup starts maximised and then loses the focus to main, so the focus call has both
    // states to change.
    w.Maximise();
    main.Focus();
    FocusPopupWindow(app, log, "w1");
    EXPECT_FALSE(w.IsMaximised());
    EXPECT_TRUE(w.IsFocused());

    // Four ways of not being an open popup: the main window, a hidden window, a name that does not
    // exist and an empty name. Each gives one warning per function, in this order, so index 1
    // below is w9.
    for (const char* name : {"main", "w9", "nope", ""}) {
        FocusPopupWindow(app, log, name);
        ClosePopupWindow(app, log, name);
    }
    EXPECT_TRUE(main.Exists());
    EXPECT_TRUE(spare.Exists());
    EXPECT_FALSE(spare.IsVisible());
    auto focusWarn = Logged("忽略聚焦请求：窗口名不在已打开窗口清单内");
    auto closeWarn = Logged("忽略关闭请求：窗口名不在已打开窗口清单内");
    ASSERT_EQ(focusWarn.size(), 4u);
    ASSERT_EQ(closeWarn.size(), 4u);
    EXPECT_EQ(focusWarn[1]["name"], "w9");
    EXPECT_EQ(closeWarn[0]["level"], "WARN");

    ClosePopupWindow(app, log, "w1");
    EXPECT_FALSE(w.Exists());
}

TEST_F(PopupWindowsTest, CloseAllClosesTheVisiblePopupsAndCountsThem) {
    auto main = Make("main");
    Make("w9", false);
    EXPECT_EQ(CloseAllPopupWindows(app, log), 0);
    EXPECT_TRUE(sink->Lines().empty()) << "nothing closed, nothing written";
    EXPECT_EQ(CloseAllPopupWindows(nullptr, log), 0);

    Make("w1");
    Make("login");
    // Of the four windows, main and the hidden w9 are passed over, which leaves 2.
    EXPECT_EQ(CloseAllPopupWindows(app, log), 2);
    auto done = Logged("已关闭全部弹出窗口");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["count"], 2);
    EXPECT_EQ(done[0]["level"], "INFO");
    EXPECT_TRUE(main.Exists());
    EXPECT_TRUE(app->WindowByName("w9").has_value());
}

TEST_F(PopupWindowsTest, WatcherTellsThePagesAfterEveryChange) {
    auto main = Make("main");
    auto before = Make("w1", false);  // exists when the watcher starts
    WatchPopupWindows(app, log);
    WatchPopupWindows(nullptr, log);

    main.Hide();
    main.Show();
    // Sleeps 120 + 100 = 220 ms, because a notification wrongly sent for main would arrive only
    // after the delay.
    std::this_thread::sleep_for(kPopupNotifyDelay + 100ms);
    EXPECT_TRUE(Changes().empty()) << "the main window is not watched";

    before.Show();
    // Each step waits for its own push before the next change is made, so that every index below
    // belongs to one known change.
    ASSERT_TRUE(WaitFor([&] { return Changes().size() == 1; }));
    EXPECT_EQ(Changes()[0], true);

    auto later = Make("w2");  // created after the watcher started, shown at once
    ASSERT_TRUE(WaitFor([&] { return Changes().size() == 2; }));
    before.Close();
    ASSERT_TRUE(WaitFor([&] { return Changes().size() == 3; }));
    EXPECT_EQ(Changes()[2], true) << "w2 is still open";
    // Taken before the close, so the measured time covers the whole delay. Only the lower bound is
    // checked, since a timer may run late.
    auto closedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(running.backend().SimulateUserClose("w2"));
    ASSERT_TRUE(WaitFor([&] { return Changes().size() == 4; }));
    EXPECT_GE(std::chrono::steady_clock::now() - closedAt, kPopupNotifyDelay);
    EXPECT_EQ(Changes()[3], false) << "the last popup closed";
}

}  // namespace
}  // namespace tellam::host
