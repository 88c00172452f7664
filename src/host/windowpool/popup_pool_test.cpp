/*
 * Runs the pool against a headless shell application and hand-moved timers, so delays of seconds
 * are checked to the millisecond without waiting for them. The fixture starts the application
 * first and attaches the pool to it. Tests then drive the pool with logins, openings and ready
 * reports, and read the outcome from the application's windows, the events pushed to pages and the
 * records in the memory log. Work that the shell finishes on its own threads is awaited with
 * WaitFor, while timer work happens inside Advance. Window names come from one running counter, so
 * an expected name such as "w3" also tells how many names were used before it.
 */
#include "host/windowpool/popup_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "host/windowpool/manual_timers.h"
#include "host/windowsize/manual_flush_timer.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::host::windowpool {
namespace {

namespace shell = platform::shell;
using namespace std::chrono_literals;
using shell::testing::RunningApp;
using shell::testing::WaitFor;

// A pool over a running headless application, with timers the test moves.
class PoolTest : public ::testing::Test {
protected:
    // Some tests call this again to start afresh in the middle of a test. Sink, application,
    // timers and pool are then all replaced, so earlier records, pushes and window names no longer
    // count; `presented` and `presentOk` keep their values.
    void SetUp() override {
        sink = std::make_shared<infra::logger::MemorySink>();
        log = std::make_shared<infra::logger::Logger>(sink, infra::logger::Level::Debug);
        sizes = std::make_shared<windowsize::WindowSizeManager>(log, std::filesystem::path{},
                                                      std::make_unique<windowsize::ManualFlushTimer>());
        timers = std::make_shared<ManualTimers>();
        running = std::make_unique<RunningApp>(shell::AppOptions{}, shell::headless::HeadlessOptions{}, nullptr);
        ASSERT_TRUE(running->WaitStarted());
        // The counter goes up before the result is worked out, so a refused attempt counts too.
        // The lambda holds the fixture by raw pointer, which ties the pool's use of it to the
        // fixture's lifetime.
        pool = std::make_shared<PopupPool>(log, sizes, PopupPool::Deps{timers, [this](const shell::Window& w) {
                                                                 ++presented;
                                                                 return presentOk.load() && w.Exists();
                                                             }});
        pool->AttachApp(running->shared());
    }
    // Stops the application while every member is still alive, since hooks and the presenter reach
    // into them. One test has already stopped it by then, so a second Stop must be harmless.
    void TearDown() override { running->Stop(); }

    shell::App& app() { return running->app(); }
    // A missing name makes value() throw, which ends the test as failed instead of carrying on
    // with no window.
    shell::Window Win(const std::string& name) { return app().WindowByName(name).value(); }
    // The names come in the application's own order, which the tests expect to be the order of
    // creation. This differs from Popups(), which goes by the order of opening.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const auto& w : app().Windows()) out.push_back(w.Name());
        return out;
    }
    std::vector<shell::Event> Pushes(std::string_view name) {
        std::vector<shell::Event> out;
        for (auto& e : running->backend().PagePushes()) {
            if (e.name == name) out.push_back(e);
        }
        return out;
    }
    // Records with this message, as parsed JSON.
    std::vector<nlohmann::ordered_json> Logged(std::string_view msg) {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : sink->Records()) {
            if (r["msg"] == msg) out.push_back(r);
        }
        return out;
    }
    // Logs in and lets the first spare be made and report ready; its name.
    std::string ReadySpare() {
        // Works only from the logged-out state: a login on top of a login schedules no spare.
        pool->OnSessionChanged(true);
        timers->Advance(PopupPool::kRefillAfterLogin);
        auto names = Names();
        // ASSERT cannot be used in a function that returns a value, so an empty list is recorded
        // as a failure and an empty name is returned.
        EXPECT_FALSE(names.empty());
        // The spare has just been made, so it is the last window even when others were open before
        // the login.
        std::string spare = names.empty() ? "" : names.back();
        pool->OnReady(spare);
        return spare;
    }

    // A request with no minimum size, size key, events or present flag; each test sets just the
    // fields it is about. The route follows the kind, so "pos" gives "/pos".
    static Request Req(std::string kind, std::string title = "窗口") {
        Request r;
        r.Kind = kind;
        r.Route = "/" + kind;
        r.Title = std::move(title);
        r.Width = 900;
        r.Height = 600;
        return r;
    }

    // Members are destroyed in reverse order: the pool goes before the application, timers, sizes
    // and log that it was built on.
    std::shared_ptr<infra::logger::MemorySink> sink;
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<windowsize::WindowSizeManager> sizes;
    std::shared_ptr<ManualTimers> timers;
    std::unique_ptr<RunningApp> running;
    std::shared_ptr<PopupPool> pool;
    // Atomic because the presenter may run on another thread than the test that reads the count or
    // flips the answer.
    std::atomic<int> presented{0};
    std::atomic<bool> presentOk{true};  // what the fake presenter reports
};

TEST_F(PoolTest, NewWindowTakesThePopupOptions) {
    Request r = Req("recharge", "会员充值");
    r.MinWidth = 700;
    r.MinHeight = 500;
    auto w = pool->Acquire(r);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Name(), "w1");
    EXPECT_EQ(w->Title(), "会员充值");
    // The page address is the route behind a "/#" prefix, while Route() gives the route back
    // without it.
    EXPECT_EQ(w->URL(), "/#/recharge");
    EXPECT_EQ(w->GetSize(), (shell::Size{900, 600}));
    EXPECT_EQ(w->MinSize(), (shell::Size{700, 500}));
    // (1920 - 900) / 2 = 510 and (1080 - 600) / 2 = 240.
    EXPECT_EQ(w->GetPosition(), (shell::Position{510, 240})) << "centred on the 1920x1080 screen";
    EXPECT_TRUE(w->IsFrameless());
    EXPECT_FALSE(w->IsVisible()) << "its page shows it";
    EXPECT_EQ(pool->Popups(), (std::vector<Popup>{{"w1", "会员充值"}}));
    EXPECT_EQ(pool->Route("recharge"), "/recharge");
    EXPECT_EQ(pool->Route("pos"), std::nullopt);
}

TEST_F(PoolTest, NoApplicationNoWindow) {
    auto bare = std::make_shared<PopupPool>(log, sizes, PopupPool::Deps{timers, nullptr});
    EXPECT_FALSE(bare->Acquire(Req("pos")));
    EXPECT_TRUE(bare->Popups().empty());
}

// A failed opening must leave no entry behind, or the next request for the kind would try to bring
// back a window that was never made.
TEST_F(PoolTest, ShellRefusingTheWindowChangesNothing) {
    // The shell refuses a second window of one name: the pool's next name is taken.
    ASSERT_TRUE(app().CreateWindow({.name = "w1"}));
    EXPECT_FALSE(pool->Acquire(Req("pos")));
    auto warned = Logged("开窗失败");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0]["kind"], "pos");
    EXPECT_TRUE(pool->Popups().empty());
    EXPECT_EQ(pool->Route("pos"), std::nullopt);
    EXPECT_TRUE(timers->Pending().empty()) << "no fallback, no spare";
    // The failed attempt has used up "w1". If the counter stayed put, each later opening would ask
    // for the same taken name and fail again.
    EXPECT_EQ(pool->Acquire(Req("pos"))->Name(), "w2");
}

// Each attempt takes a name whether it succeeds or not: the refused spare used "w1", the opening
// gets "w2", and the spare made 1200 ms after that opening gets "w3".
TEST_F(PoolTest, SpareTheShellRefusesIsWarnedAndTriedAgainAfterTheNextOpening) {
    ASSERT_TRUE(app().CreateWindow({.name = "w1"}));
    pool->OnSessionChanged(true);
    timers->Advance(PopupPool::kRefillAfterLogin);
    EXPECT_EQ(Logged("预设窗创建失败").size(), 1u);
    ASSERT_EQ(pool->Acquire(Req("a"))->Name(), "w2");
    timers->Advance(PopupPool::kRefillAfterOpen);
    EXPECT_EQ(Win("w3").Title(), "预热中");
}

TEST_F(PoolTest, ASpareDueWhileTheProgramEndsIsDroppedWithoutAWarning) {
    // A busy machine can run the login's refill only after the quit began.
    pool->OnSessionChanged(true);
    // The refill is still pending here and runs only in the Advance below, when the application
    // has already ended.
    ASSERT_FALSE(running->Stop().has_value());
    timers->Advance(PopupPool::kRefillAfterLogin);
    EXPECT_TRUE(Logged("预设窗创建失败").empty());
    EXPECT_TRUE(app().Windows().empty());
}

// The lock per kind makes the second caller wait until the first has registered its window.
// Without it both could find the kind closed and each make a window.
TEST_F(PoolTest, ConcurrentAcquiresOfOneKindMakeOneWindow) {
    Request r = Req("recharge");
    r.SwitchEvent = "recharge-member-switch";
    r.SwitchID = 7;
    std::latch go(2);
    std::optional<shell::Window> a, b;
    std::thread t1([&] {
        // The latch counts to two, so neither thread calls Acquire before the other is ready to.
        go.arrive_and_wait();
        a = pool->Acquire(r);
    });
    std::thread t2([&] {
        go.arrive_and_wait();
        b = pool->Acquire(r);
    });
    t1.join();
    t2.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Name(), b->Name());
    EXPECT_EQ(Names(), (std::vector<std::string>{a->Name()}));
    auto switches = Pushes("recharge-member-switch");
    // A new window gets no switch event; only the reuse pushes it. One push therefore means one
    // creation and one reuse, whichever thread came first.
    ASSERT_EQ(switches.size(), 1u) << "the second acquire is a reuse";
    EXPECT_EQ(switches[0].sender, a->Name());
    EXPECT_EQ(switches[0].data, 7);
    EXPECT_EQ(Logged("唤回已开窗").size(), 1u);
}

// Nothing is said about which kind gets which name, as that depends on the threads' timing.
TEST_F(PoolTest, DifferentKindsOpenSideBySide) {
    std::optional<shell::Window> a, b;
    std::thread t1([&] { a = pool->Acquire(Req("pos")); });
    std::thread t2([&] { b = pool->Acquire(Req("recharge")); });
    t1.join();
    t2.join();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->Name(), b->Name());
    EXPECT_EQ(pool->Popups().size(), 2u);
}

TEST_F(PoolTest, ReuseSendsTheRequestedEventsOnly) {
    struct Case {
        const char* what;
        std::string switchEvent;
        std::uint64_t switchID;
        std::string reuseEvent;
        std::vector<std::pair<std::string, nlohmann::json>> want;
    };
    for (const Case& c : {
             Case{"switch with an id", "pos-member-select", 12, "", {{"pos-member-select", 12}}},
             Case{"switch id 0 sends nothing", "pos-member-select", 0, "", {}},
             Case{"reuse event with null", "", 0, "member-create-reopen", {{"member-create-reopen", nullptr}}},
             Case{"switch, then reuse", "pos-member-select", 3, "member-create-reopen",
                  {{"pos-member-select", 3}, {"member-create-reopen", nullptr}}},
         }) {
        // A fresh application for each case, so that the pushes read below belong to this case
        // alone.
        SetUp();
        Request r = Req("pos");
        auto first = pool->Acquire(r);
        // The events are set after the first opening, so the pushes can only come from the second
        // Acquire.
        r.SwitchEvent = c.switchEvent;
        r.SwitchID = c.switchID;
        r.ReuseEvent = c.reuseEvent;
        auto again = pool->Acquire(r);
        ASSERT_TRUE(first && again) << c.what;
        EXPECT_EQ(again->Name(), first->Name()) << c.what;
        std::vector<std::pair<std::string, nlohmann::json>> got;
        for (const auto& e : running->backend().PagePushes()) {
            EXPECT_EQ(e.sender, first->Name()) << c.what;
            got.emplace_back(e.name, e.data);
        }
        // Comparing the whole list checks the order, switch before reuse, and also that nothing
        // else was pushed.
        EXPECT_EQ(got, c.want) << c.what;
        TearDown();
    }
}

// A hidden window is one whose page has not finished its first show. Reuse still delivers the
// event to it but leaves the showing to the page or the fallback.
TEST_F(PoolTest, ReusingAHiddenWindowLeavesItHiddenAndAVisibleOneIsBroughtBack) {
    Request r = Req("pos");
    r.SwitchEvent = "pos-member-select";
    r.SwitchID = 5;
    auto w = pool->Acquire(r).value();
    ASSERT_TRUE(pool->Acquire(r));
    EXPECT_FALSE(w.IsVisible()) << "its page has not shown it yet";
    EXPECT_EQ(Pushes("pos-member-select").size(), 1u);

    w.Show();
    // Maximised and then minimised: one restore step leads back to maximised, while a second one
    // would drop the window to its normal size.
    w.Maximise();
    w.Minimise();
    ASSERT_TRUE(pool->Acquire(r));
    EXPECT_FALSE(w.IsMinimised());
    EXPECT_TRUE(w.IsMaximised()) << "one restore step only";
    EXPECT_TRUE(w.IsFocused());
}

TEST_F(PoolTest, PerRecordKindsGetOneWindowPerRecordSharingTheSizeKey) {
    // Stored under the shared key before either window opens, so both take 1000x720 instead of the
    // requested 900x600.
    sizes->Record("member-detail", 1000, 720);
    auto member = [](int id) {
        Request r = Req("member-detail-" + std::to_string(id));
        r.Route = "/member-detail/" + std::to_string(id);
        r.SizeKey = "member-detail";
        return r;
    };
    auto a = pool->Acquire(member(12)).value();
    auto b = pool->Acquire(member(13)).value();
    EXPECT_NE(a.Name(), b.Name());
    EXPECT_EQ(a.GetSize(), (shell::Size{1000, 720}));
    EXPECT_EQ(b.GetSize(), (shell::Size{1000, 720}));
    EXPECT_EQ(pool->Acquire(member(12))->Name(), a.Name());
    EXPECT_EQ(pool->Route("member-detail-13"), "/member-detail/13");
}

// Each side is judged by itself. With a minimum of 700x500 and a request of 900x600, a stored
// 600x800 loses its width (600 < 700, so 900 is used) but keeps its height of 800. The first case
// is larger than the headless screen and is still taken whole.
TEST_F(PoolTest, RememberedSizeChoice) {
    struct Case {
        const char* what;
        windowsize::Size stored;
        shell::Size want;
    };
    for (const Case& c : {
             Case{"both sides taken, no upper bound", {2500, 1400}, {2500, 1400}},
             Case{"width below the minimum is ignored", {600, 800}, {900, 800}},
             Case{"height below the minimum is ignored", {1000, 400}, {1000, 600}},
             Case{"exactly the minimum is taken", {700, 500}, {700, 500}},
         }) {
        SetUp();
        // Must come before Acquire, because the remembered size is read only when the window is
        // opened.
        sizes->Record("k", c.stored.Width, c.stored.Height);
        Request r = Req("kind");
        r.MinWidth = 700;
        r.MinHeight = 500;
        r.SizeKey = "k";
        auto w = pool->Acquire(r);
        ASSERT_TRUE(w) << c.what;
        EXPECT_EQ(w->GetSize(), c.want) << c.what;
        TearDown();
    }
}

TEST_F(PoolTest, ResizesAreRecordedWithTheFloorsAndNeverAppliedOnReuse) {
    Request r = Req("settings");
    r.MinWidth = 700;
    r.MinHeight = 500;
    r.SizeKey = "settings";
    auto w = pool->Acquire(r).value();
    w.SetSize(1100, 800);
    ASSERT_TRUE(WaitFor([&] { return sizes->Lookup("settings") == windowsize::Size{1100, 800}; }));
    // Makes the stored size differ from the open window's. If reuse applied it, the window would
    // jump from 1100x800 to 1200x900 under the user's hands.
    sizes->Record("settings", 1200, 900);
    ASSERT_TRUE(pool->Acquire(r));
    EXPECT_EQ(w.GetSize(), (shell::Size{1100, 800}));

    Request floored = Req("narrow");
    floored.SizeKey = "narrow";
    floored.MinWidth = 800;
    auto n = pool->Acquire(floored).value();
    // Lifts the shell's own limit so that 500x500 really happens. The recording must then hold the
    // floor of 800 from the request by itself; the height of 500 passes because the request sets
    // no minimum height.
    n.SetMinSize(0, 0);  // the operator can only get below the floor if the shell lets them
    n.SetSize(500, 500);
    n.SetSize(850, 500);
    ASSERT_TRUE(WaitFor([&] { return sizes->Lookup("narrow").has_value(); }));
    EXPECT_EQ(sizes->Lookup("narrow"), (windowsize::Size{850, 500})) << "500 wide is below the floor";
}

// Follows one spare from the login to its use: made after exactly 3000 ms, passed over while not
// ready, then taken and dressed up as the requested popup.
TEST_F(PoolTest, SpareIsMadeAfterLoginAndTakenByTheNextOpening) {
    pool->OnSessionChanged(true);
    timers->Advance(PopupPool::kRefillAfterLogin - 1ms);
    EXPECT_TRUE(Names().empty());
    timers->Advance(1ms);
    ASSERT_EQ(Names(), (std::vector<std::string>{"w1"}));
    auto spare = Win("w1");
    EXPECT_EQ(spare.Title(), "预热中");
    EXPECT_EQ(spare.URL(), "/#/warmup");
    EXPECT_EQ(spare.GetSize(), (shell::Size{520, 660}));
    EXPECT_EQ(spare.GetPosition(), (shell::Position{0, 0}));
    EXPECT_FALSE(spare.IsVisible());
    EXPECT_EQ(Logged("预设窗已创建").at(0)["name"], "w1");
    EXPECT_TRUE(pool->Popups().empty()) << "the spare is no popup until taken";

    pool->OnReady("w9");  // not the spare: ignored
    // Takes "w2" from the counter and leaves the spare in place, still waiting for its report.
    ASSERT_EQ(pool->Acquire(Req("other"))->Name(), "w2") << "the spare is not ready yet";
    pool->OnReady("w1");
    Request r = Req("recharge", "会员充值");
    r.MinWidth = 700;
    r.MinHeight = 500;
    auto w = pool->Acquire(r).value();
    EXPECT_EQ(w.Name(), "w1");
    EXPECT_EQ(w.Title(), "会员充值");
    // The spare was made at 520x660 in the corner with a placeholder title, so title, size,
    // minimum and position must all be set anew when it is taken.
    EXPECT_EQ(w.GetSize(), (shell::Size{900, 600}));
    EXPECT_EQ(w.MinSize(), (shell::Size{700, 500}));
    EXPECT_EQ(w.GetPosition(), (shell::Position{510, 240}));
    // The spare's page is already loaded, so it learns its window name and route through this
    // event. "w2" was made for its route and got none, hence a single push.
    auto activate = Pushes("window-activate");
    ASSERT_EQ(activate.size(), 1u);
    EXPECT_EQ(activate[0].sender, "w1");
    EXPECT_EQ(activate[0].data, (nlohmann::json{{"name", "w1"}, {"route", "/recharge"}}));
    // "w1" was created first but opened second, and the list goes by opening.
    EXPECT_EQ(pool->Popups(), (std::vector<Popup>{{"w2", "窗口"}, {"w1", "会员充值"}}));
    EXPECT_EQ(pool->Route("recharge"), "/recharge");

    // The next spare comes 1.2 s after the last opening, with the next name.
    timers->Advance(PopupPool::kRefillAfterOpen - 1ms);
    EXPECT_EQ(Names().size(), 2u);
    timers->Advance(1ms);
    EXPECT_EQ(Names(), (std::vector<std::string>{"w1", "w2", "w3"}));
    EXPECT_EQ(Win("w3").Title(), "预热中");
}

// Each opening restarts the 1200 ms wait, so that no spare is built in the middle of a burst of
// openings.
TEST_F(PoolTest, OpeningsInARowPushTheSpareOut) {
    pool->OnSessionChanged(true);
    timers->Advance(PopupPool::kRefillAfterLogin);
    ASSERT_TRUE(pool->Acquire(Req("a")));  // spare w1 not ready: w2 is made
    timers->Advance(1000ms);
    ASSERT_TRUE(pool->Acquire(Req("b")));
    timers->Advance(1000ms);
    EXPECT_EQ(Names().size(), 3u) << "a spare already exists: nothing scheduled";

    pool->OnReady("w1");
    // Taking the spare arms the refill for 1200 ms from now. "d" follows after 1000 ms and moves
    // it to 2200 ms, so at 2000 ms there are still four windows and the fifth comes 200 ms later.
    ASSERT_EQ(pool->Acquire(Req("c"))->Name(), "w1");
    timers->Advance(1000ms);
    ASSERT_TRUE(pool->Acquire(Req("d")));  // no spare: a new window
    timers->Advance(1000ms);
    EXPECT_EQ(Names().size(), 4u) << "the second opening pushed the spare out";
    timers->Advance(200ms);
    EXPECT_EQ(Names().size(), 5u);
}

TEST_F(PoolTest, SpareThatNeverReportsReadyIsWarnedAbout) {
    pool->OnSessionChanged(true);
    // The warning's 10000 ms run from the creation of the spare, not from the login. It is
    // therefore due at 3000 + 10000 = 13000 ms, and this stops 1 ms short of that.
    timers->Advance(PopupPool::kRefillAfterLogin + PopupPool::kReadyWarning - 1ms);
    EXPECT_TRUE(Logged("预设窗未回报就绪，开窗将持续走新建路径").empty());
    timers->Advance(1ms);
    auto warned = Logged("预设窗未回报就绪，开窗将持续走新建路径");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0]["name"], "w1");
    EXPECT_EQ(warned[0]["level"], "WARN");

    // A spare that reported ready in time is not warned about.
    SetUp();
    // Reports ready at the moment of creation, so the whole warning period can pass below without
    // a record.
    ReadySpare();
    timers->Advance(PopupPool::kReadyWarning);
    EXPECT_TRUE(Logged("预设窗未回报就绪，开窗将持续走新建路径").empty());
}

// When the spare is closed the pool must forget it. Otherwise the next opening could be handed a
// dead window, or the refill would be held back by a spare that is gone.
TEST_F(PoolTest, ClosedSpareMakesRoomForANewOne) {
    std::string spare = ReadySpare();
    ASSERT_TRUE(running->backend().SimulateUserClose(spare));
    ASSERT_EQ(pool->Acquire(Req("a"))->Name(), "w2");
    timers->Advance(PopupPool::kRefillAfterOpen);
    EXPECT_EQ(Names(), (std::vector<std::string>{"w2", "w3"}));
}

TEST_F(PoolTest, LogoutClosesEverythingAndCancelsTheRefill) {
    ReadySpare();
    ASSERT_TRUE(pool->Acquire(Req("a")));  // takes the spare, arms the refill
    ASSERT_TRUE(pool->Acquire(Req("b")));
    ASSERT_EQ(Names().size(), 2u);
    pool->OnSessionChanged(false);
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(pool->Popups().empty());
    EXPECT_EQ(pool->Route("a"), std::nullopt);
    // Counts the two opened popups; at this point the spare has been taken and the next one is
    // only scheduled.
    EXPECT_EQ(Logged("登出：回收业务窗").at(0)["count"], 2);
    // Long enough for the timers of the first session to run out too, which makes the count of one
    // pending timer below exact.
    timers->Advance(10s);
    EXPECT_TRUE(Names().empty()) << "the pending refill was cancelled";

    // The spare, ready or not, goes too.
    pool->OnSessionChanged(true);
    pool->OnSessionChanged(true);  // already logged in: nothing more scheduled
    EXPECT_EQ(timers->Pending().size(), 1u);
    timers->Advance(PopupPool::kRefillAfterLogin);
    ASSERT_EQ(Names().size(), 1u);
    pool->OnSessionChanged(false);
    EXPECT_TRUE(Names().empty());
    // "w1" and "w2" were the first session's popups and "w3" the second session's spare.
    ASSERT_EQ(pool->Acquire(Req("a"))->Name(), "w4") << "names are never reused";
    timers->Advance(10s);
    EXPECT_EQ(Names().size(), 1u) << "no spare while logged out";
}

// Openings work as usual in a quiet run. The consecutive names "w1" and "w2" show that no spare
// took a name in between.
TEST_F(PoolTest, QuietRunNeverMakesASpare) {
    pool->SetQuiet(true);
    pool->OnSessionChanged(true);
    timers->Advance(PopupPool::kRefillAfterLogin);
    EXPECT_TRUE(Names().empty());
    ASSERT_EQ(pool->Acquire(Req("a"))->Name(), "w1");
    ASSERT_EQ(pool->Acquire(Req("b"))->Name(), "w2");
    timers->Advance(10s);
    EXPECT_EQ(Names().size(), 2u);
}

TEST_F(PoolTest, ClosedPopupLeavesTheListAndItsKindOpensAnew) {
    auto a = pool->Acquire(Req("a")).value();
    auto b = pool->Acquire(Req("b")).value();
    // The list is read right after this without a wait, so the closing hooks must have run by the
    // time the call returns.
    ASSERT_TRUE(running->backend().SimulateUserClose(a.Name()));
    EXPECT_EQ(pool->Popups(), (std::vector<Popup>{{b.Name(), "窗口"}}));
    EXPECT_EQ(pool->Route("a"), std::nullopt);
    auto again = pool->Acquire(Req("a")).value();
    EXPECT_EQ(again.Name(), "w3");
    // A kind that is opened again goes to the end of the list and does not get its old place back.
    EXPECT_EQ(pool->Popups(), (std::vector<Popup>{{b.Name(), "窗口"}, {"w3", "窗口"}}));
}

TEST_F(PoolTest, AClosedPopupIsFreedWithItsHooks) {
    // Both ways a popup comes about: made afresh, and taken from the spare.
    std::string spare = ReadySpare();
    Request sized = Req("recharge");
    // Both kinds share this size key, so resizes are recorded for the spare and for the fresh
    // window alike, and the hooks for that are part of what must be freed.
    sized.SizeKey = "recharge";
    // Weak pointers watch the windows without keeping them alive. The handle in the loop goes out
    // of scope with each pass, so the test itself holds none.
    std::vector<std::weak_ptr<shell::WindowCore>> cores;
    for (const char* kind : {"recharge", "pos"}) {
        Request r = sized;
        r.Kind = kind;
        auto w = pool->Acquire(r).value();
        w.SetSize(1000, 700);
        cores.push_back(w.Core());
    }
    ASSERT_TRUE(WaitFor([&] { return sizes->Lookup("recharge") == windowsize::Size{1000, 700}; }));
    EXPECT_EQ(pool->Popups().front().Name, spare);
    // Popups() returns a copy, so closing windows during the loop does not disturb it.
    for (const auto& p : pool->Popups()) ASSERT_TRUE(running->backend().SimulateUserClose(p.Name));
    // Lets the fallback timers of both openings come due, so that nothing they hold can keep a
    // window alive.
    timers->Advance(PopupPool::kFallbackShow);
    for (std::size_t i = 0; i < cores.size(); ++i) {
        // A hook stored in a window that owns a handle to that same window would form a cycle, and
        // its weak pointer would never expire.
        EXPECT_TRUE(WaitFor([&] { return cores[i].expired(); })) << "popup " << i << " outlives its closing";
    }
}

TEST_F(PoolTest, FallbackShowsAWindowItsPageDidNotShow) {
    auto w = pool->Acquire(Req("a")).value();
    timers->Advance(PopupPool::kFallbackShow - 1ms);
    EXPECT_FALSE(w.IsVisible());
    timers->Advance(1ms);
    EXPECT_TRUE(w.IsVisible());
    EXPECT_TRUE(w.IsFocused());
    ASSERT_TRUE(WaitFor([&] { return !Logged("开窗完成").empty(); }));
    auto done = Logged("开窗完成")[0];
    EXPECT_EQ(done["kind"], "a");
    EXPECT_EQ(done["path"], "create");
    // Exactly 2000 because the cost is measured on the pool's timers, which moved 1999 ms and then
    // 1 ms, and not on the wall clock.
    EXPECT_EQ(done["cost"], 2000) << "milliseconds since the opening began";

    // A window closed before the fallback is not brought back.
    auto b = pool->Acquire(Req("b")).value();
    ASSERT_TRUE(running->backend().SimulateUserClose(b.Name()));
    timers->Advance(PopupPool::kFallbackShow);
    EXPECT_FALSE(b.IsVisible());
}

TEST_F(PoolTest, HiddenSpareTakingTheFocusHandsItBack) {
    pool->OnSessionChanged(true);
    timers->Advance(PopupPool::kRefillAfterLogin);
    auto spare = Win("w1");
    auto a = pool->Acquire(Req("a")).value();  // spare not ready: w2
    a.Show();
    a.Focus();
    // Opened directly in the application, outside the pool. Its focus does not change the last
    // focused kind, so "a" remains the window to give the focus back to.
    auto other = app().CreateWindow({.name = "login", .hidden = false}).value();
    other.Focus();
    ASSERT_FALSE(a.IsFocused());
    // The pool window's focus hook runs on a shell thread; the spare's
    // focus must come after it has noted the window.
    ASSERT_TRUE(WaitFor([&] { return pool->LastFocusedKind() == "a"; }));

    // Fired by hand on the spare's core, which runs the pool's focus hook while the spare stays
    // hidden.
    spare.Core()->Fire({shell::WindowEventKind::Focus, "w1", {}, {}});
    ASSERT_TRUE(WaitFor([&] { return a.IsFocused(); }));
    ASSERT_TRUE(WaitFor([&] { return !Logged("隐藏预设窗抢到焦点，已归还").empty(); }));
    EXPECT_EQ(Logged("隐藏预设窗抢到焦点，已归还")[0]["kind"], "a");

    // The last focused pool window is hidden now: nothing happens.
    a.Hide();
    other.Focus();
    spare.Core()->Fire({shell::WindowEventKind::Focus, "w1", {}, {}});
    // That nothing happens cannot be waited for, so a fixed pause gives the hook time to run
    // before the record count is checked again.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Logged("隐藏预设窗抢到焦点，已归还").size(), 1u);
    EXPECT_TRUE(other.IsFocused());
}

// The event goes out with no sender window, so each page can receive it and must compare the
// "window" field with its own name. The "dropTarget" key is present even when the element has no
// such attribute.
TEST_F(PoolTest, DroppedFilesAreRelayedToEverybody) {
    struct Case {
        const char* what;
        std::string dropTarget;
    };
    for (const Case& c : {Case{"with the attribute", "member-avatar"}, Case{"without the attribute", ""}}) {
        SetUp();
        auto w = pool->Acquire(Req("member-detail-3")).value();
        running->backend().SimulateFilesDropped(
            w.Name(), {.paths = {"/home/op/头像.png", "/home/op/b.jpg"}, .x = 30, .y = 40, .elementId = "avatar",
                       .dropTarget = c.dropTarget, .classList = {"drop", "round"}});
        ASSERT_TRUE(WaitFor([&] { return !Pushes("window-files-dropped").empty(); })) << c.what;
        auto e = Pushes("window-files-dropped")[0];
        EXPECT_EQ(e.sender, "") << c.what;
        EXPECT_EQ(e.data, (nlohmann::json{{"window", w.Name()},
                                          {"filenames", {"/home/op/头像.png", "/home/op/b.jpg"}},
                                          {"x", 30},
                                          {"y", 40},
                                          {"elementId", "avatar"},
                                          {"dropTarget", c.dropTarget},
                                          {"classList", {"drop", "round"}}}))
            << c.what;
        TearDown();
    }
}

TEST_F(PoolTest, PresentForcesTheWindowToTheFrontAndWarnsWhenItCannot) {
    Request r = Req("pos");
    r.Present = true;
    ASSERT_TRUE(pool->Acquire(r));
    // Acquire returns without waiting for the presenter, so the count has to be awaited.
    ASSERT_TRUE(WaitFor([&] { return presented == 1; }));
    ASSERT_TRUE(pool->Acquire(r));  // a reuse presents too
    ASSERT_TRUE(WaitFor([&] { return presented == 2; }));
    EXPECT_TRUE(Logged("窗口未抢到前台（可能已关闭，或前台切换被系统/其它程序挡住）").empty());

    presentOk = false;
    ASSERT_TRUE(pool->Acquire(r));
    // The third attempt is counted although it fails, and failure leads to a warning only: Acquire
    // still returned the window.
    ASSERT_TRUE(WaitFor([&] { return !Logged("窗口未抢到前台（可能已关闭，或前台切换被系统/其它程序挡住）").empty(); }));
    r.Present = false;
    ASSERT_TRUE(pool->Acquire(r));
    std::this_thread::sleep_for(50ms);
    // Still three after the pause: the last Acquire did not ask for presenting, so the presenter
    // was not called.
    EXPECT_EQ(presented, 3);
}

}  // namespace
}  // namespace tellam::host::windowpool
