/*
 * Exercises window handles against a headless backend, so that sizes, positions and events can be
 * predicted exactly. The WindowTest cases make their calls on the test thread with no loop
 * running, yet hooks still run on workers, which is why recorded events sit behind a mutex and are
 * awaited with WaitFor. The last test starts a running application and calls one window from
 * several threads, from a hook and from the UI thread.
 */
#include "platform/shell/window.h"

#include <gtest/gtest.h>

#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell {
namespace {

using testing::RunningApp;
using testing::WaitFor;

// Windows on an application that is not running: the test thread is the UI
// thread, so every call runs at once.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<headless::HeadlessBackend>(headless::HeadlessOptions{.screen = {1920, 1080}});
        // Taken before the move: the application owns the backend, and this plain pointer serves
        // only to simulate user actions while the application lives.
        backend = b.get();
        app = NewApp({}, std::move(b)).value();
    }

    Window Make(WindowOptions o) { return app->CreateWindow(std::move(o)).value(); }

    // Records a window's events in order.
    struct Log {
        // Hooks of different kinds may add from different workers at once, so both the writes and
        // the copy returned by Get are locked.
        std::mutex mu;
        std::vector<std::string> events;
        void Add(std::string e) {
            std::lock_guard lock(mu);
            events.push_back(std::move(e));
        }
        std::vector<std::string> Get() {
            std::lock_guard lock(mu);
            return events;
        }
    };
    // The hooks keep a reference to the log, so the log has to live until the last expected event
    // has arrived.
    void Track(const Window& w, Log& log) {
        w.On(WindowEventKind::Shown, [&log](const WindowEvent&) { log.Add("shown"); });
        w.On(WindowEventKind::Hidden, [&log](const WindowEvent&) { log.Add("hidden"); });
        w.On(WindowEventKind::Focus, [&log](const WindowEvent&) { log.Add("focus"); });
        w.On(WindowEventKind::Resized, [&log](const WindowEvent& e) {
            log.Add("resized " + std::to_string(e.size.width) + "x" + std::to_string(e.size.height));
        });
    }

    headless::HeadlessBackend* backend = nullptr;
    std::shared_ptr<App> app;
};

TEST_F(WindowTest, CreatedHiddenOrShownAndCentred) {
    auto hidden = Make({.name = "main", .title = "禾岚", .width = 1366, .height = 768, .centred = true});
    EXPECT_FALSE(hidden.IsVisible());
    // Centred on the 1920x1080 screen: (1920 - 1366) / 2 = 277 and (1080 - 768) / 2 = 156.
    EXPECT_EQ(hidden.GetPosition(), (Position{277, 156}));
    EXPECT_EQ(hidden.Title(), "禾岚");
    auto shown = Make({.name = "login", .hidden = false, .frameless = true});
    EXPECT_TRUE(shown.IsVisible());
    EXPECT_TRUE(shown.IsFrameless());
    EXPECT_EQ(app->Windows().size(), 2u);
    EXPECT_EQ(app->Windows()[0].Name(), "main");
    // A name already in use and an empty name are both refused.
    EXPECT_FALSE(app->CreateWindow({.name = "main"}));
    EXPECT_FALSE(app->CreateWindow({.name = ""}));
}

TEST_F(WindowTest, StateMachineFollowsTheCalls) {
    auto w = Make({.name = "w1", .width = 800, .height = 600, .minWidth = 400, .minHeight = 300});
    Log log;
    Track(w, log);
    w.Focus();  // hidden: nothing
    EXPECT_FALSE(w.IsFocused());
    w.Show();
    w.Show();  // already visible: no second event
    w.Focus();
    EXPECT_TRUE(w.IsFocused());
    w.Minimise();
    EXPECT_TRUE(w.IsVisible()) << "a minimised window counts as visible";
    EXPECT_TRUE(w.IsMinimised());
    EXPECT_FALSE(w.IsFocused());
    w.Restore();
    EXPECT_FALSE(w.IsMinimised());
    // Each of the next steps that changes the size, or enters or leaves full screen, is expected
    // to report one Resized event, even when the size stays at 1920x1080.
    w.Maximise();
    EXPECT_TRUE(w.IsMaximised());
    EXPECT_EQ(w.GetSize(), (Size{1920, 1080}));
    w.SetFullscreen(true);
    w.Restore();  // leaves full screen first, still maximised
    EXPECT_FALSE(w.IsFullscreen());
    EXPECT_TRUE(w.IsMaximised());
    w.Restore();
    EXPECT_FALSE(w.IsMaximised());
    EXPECT_EQ(w.GetSize(), (Size{800, 600}));
    w.SetSize(100, 100);  // below the minimum
    EXPECT_EQ(w.GetSize(), (Size{400, 300}));
    w.Hide();
    // Each hook sees its own events in order; hooks of different kinds run
    // independently, so only the per-kind sequences are fixed.
    ASSERT_TRUE(WaitFor([&] { return log.Get().size() == 8; }));
    std::vector<std::string> resized, other;
    // Splits the log by kind, since a resize may be logged before or after an event of another
    // kind.
    for (const auto& e : log.Get()) (e.starts_with("resized") ? resized : other).push_back(e);
    // In order: Maximise, entering full screen, leaving it while still maximised, Restore to
    // 800x600, and the request for 100x100 raised to the 400x300 minimum.
    EXPECT_EQ(resized, (std::vector<std::string>{"resized 1920x1080", "resized 1920x1080", "resized 1920x1080",
                                                 "resized 800x600", "resized 400x300"}));
    // These three come from three separate hooks, so their order is not fixed; sorting makes the
    // comparison independent of it.
    std::sort(other.begin(), other.end());
    EXPECT_EQ(other, (std::vector<std::string>{"focus", "hidden", "shown"}));
}

TEST_F(WindowTest, FocusMovesBetweenWindows) {
    auto a = Make({.name = "a", .hidden = false});
    auto b = Make({.name = "b", .hidden = false});
    a.Focus();
    b.Focus();
    EXPECT_FALSE(a.IsFocused());
    EXPECT_TRUE(b.IsFocused());
}

TEST_F(WindowTest, ClosingHooksMayCancelAndAClosedHandleStaysSafe) {
    auto w = Make({.name = "main", .hidden = false});
    // Turns a close by the user into a hide. The hook calls back into its own window, which works
    // only because closing hooks are called without the core's lock.
    auto hook = w.OnClosing([&](ClosingEvent& e) {
        e.Cancel();
        w.Hide();
    });
    EXPECT_FALSE(backend->SimulateUserClose("main"));
    EXPECT_TRUE(w.Exists());
    EXPECT_FALSE(w.IsVisible());
    // With the hook still in place, its Cancel would be able to stand in the way of the next
    // close.
    w.Off(hook);
    w.Close();
    EXPECT_FALSE(w.Exists());
    EXPECT_FALSE(app->WindowByName("main"));
    // Every call on the stale handle is harmless.
    w.Show();
    w.Focus();
    w.SetSize(10, 10);
    w.SetTitle("x");
    w.Close();
    EXPECT_FALSE(w.IsVisible());
    EXPECT_EQ(w.NativeHandle(), 0u);
    // A dead core registers nothing and answers 0, an id that live hooks never get because
    // numbering starts at 1.
    EXPECT_EQ(w.On(WindowEventKind::Shown, [](const WindowEvent&) {}), 0u);
    // The name is free again.
    auto again = Make({.name = "main"});
    EXPECT_TRUE(again.Exists());
    // A handle is bound to its window and not to the name, so the new "main" does not revive the
    // old handle.
    EXPECT_FALSE(w.Exists());
}

TEST_F(WindowTest, HandleOutlivesTheApplication) {
    auto w = Make({.name = "main", .hidden = false});
    // Dropping the application ends its windows. The handle remains usable, and Emit reports
    // failure because there is nobody left to send the event.
    app.reset();
    EXPECT_FALSE(w.Exists());
    w.Show();
    w.Close();
    EXPECT_FALSE(w.IsVisible());
    EXPECT_FALSE(w.Emit("x", true));
}

TEST_F(WindowTest, CreatedCallbackSeesEveryLaterWindowBeforeItShows) {
    std::vector<std::string> names;
    std::atomic<int> shown{0};
    app->OnWindowCreated([&](Window w) {
        names.push_back(w.Name());
        // The hook is added inside the creation callback. If the window were shown before the
        // callback ran, the Shown event of w1 would find no hook and the count would stay at 0.
        w.On(WindowEventKind::Shown, [&](const WindowEvent&) { ++shown; });
    });
    Make({.name = "w1", .hidden = false});
    Make({.name = "w2"});
    EXPECT_EQ(names, (std::vector<std::string>{"w1", "w2"}));
    // Only w1 counts: w2 keeps the default of being created hidden.
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));
}

TEST_F(WindowTest, FilesDroppedReachHooksWithTheirDetails) {
    auto w = Make({.name = "w5", .fileDrop = true});
    std::promise<FilesDropped> got;
    w.On(WindowEventKind::FilesDropped, [&](const WindowEvent& e) { got.set_value(e.drop); });
    backend->SimulateFilesDropped("w5", {{"/tmp/a.xlsx"}, 10, 20, "zone", "attachments", {"zone", "big"}});
    // Waits for the worker that runs the hook. The promise can be set only once, so this test
    // relies on a single drop event.
    auto d = got.get_future().get();
    EXPECT_EQ(d.paths, std::vector<std::string>{"/tmp/a.xlsx"});
    EXPECT_EQ(d.dropTarget, "attachments");
    EXPECT_EQ(d.classList, (std::vector<std::string>{"zone", "big"}));
}

// Calls from other threads while the loop runs go through the UI thread and
// wait; calls from hooks and listeners (worker threads) too.
TEST(WindowThreads, CallsFromWorkersAndHooksAreCarriedOutWithoutDeadlock) {
    RunningApp run({}, {}, nullptr);
    ASSERT_TRUE(run.WaitStarted());
    auto w = run.app().CreateWindow({.name = "main"}).value();
    std::atomic<bool> hidden_by_hook{false};
    w.On(WindowEventKind::Shown, [&](const WindowEvent&) {
        // Runs on a worker: a window call from here waits for the UI thread.
        w.SetTitle("shown once");
        // Hide returns before the flag is set, so whoever sees the flag can rely on the window
        // being hidden and the title being changed.
        w.Hide();
        hidden_by_hook = true;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Eight threads with 50 calls each make 400 resizes that compete for the UI thread. The
        // index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            for (int j = 0; j < 50; ++j) w.SetSize(500 + i, 400 + j);
        });
    }
    for (auto& t : threads) t.join();
    // The window was created hidden, so this is the first Shown event and the one that starts the
    // hook.
    w.Show();
    EXPECT_TRUE(WaitFor([&] { return hidden_by_hook.load(); }));
    EXPECT_FALSE(w.IsVisible());
    EXPECT_EQ(w.Title(), "shown once");
    // The Shown hook runs again for this second Show and hides the window once more.
    run.app().Post([&] { w.Show(); });  // from the UI thread itself: runs directly
    EXPECT_TRUE(WaitFor([&] { return w.Title() == "shown once" && !w.IsVisible(); }));
    EXPECT_FALSE(run.Stop());
    // After the run, window calls return at once.
    w.Show();
    EXPECT_FALSE(w.Exists());
}

}  // namespace
}  // namespace tellam::platform::shell
