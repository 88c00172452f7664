/*
 * Runs the two window adapters against real shell windows of a headless app. One test follows a
 * resize from the shell through SizedShellWindow into a WindowSizeManager; the other checks that
 * PresentableShellWindow reflects and drives the window it wraps, and what PresentWith returns.
 * Resize events arrive on a shell thread, so recorded sizes are polled for.
 */
#include "host/windowpool/window_adapters.h"

#include <gtest/gtest.h>

#include "host/windowsize/manual_flush_timer.h"
#include "host/windowsize/window_sizes.h"
#include "platform/desktop/fake_window_system.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::host::windowpool {
namespace {

namespace shell = platform::shell;
using shell::testing::RunningApp;
using shell::testing::WaitFor;

class WindowAdaptersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(running.WaitStarted()); }
    shell::Window Make(std::string name, bool hidden) {
        return running.app().CreateWindow({.name = std::move(name), .width = 900, .height = 600, .hidden = hidden}).value();
    }
    RunningApp running{shell::AppOptions{}, shell::headless::HeadlessOptions{}, nullptr};
};

TEST_F(WindowAdaptersTest, SizedWindowOutlivesItsMakerAndRecordsOnlyNormalSizes) {
    // The empty path keeps the sizes in memory, and Lookup sees a recorded size without any flush,
    // so the manual timer never has to fire.
    auto sizes = std::make_shared<windowsize::WindowSizeManager>(infra::logger::NewDiscard(), std::filesystem::path{},
                                                       std::make_unique<windowsize::ManualFlushTimer>());
    auto w = Make("w1", false);
    {
        auto sized = SizedShellWindow::Make(w);
        windowsize::RememberWindowSize(sizes, "k", *sized);
    }  // only the window's hook holds the adapter now
    w.SetSize(1000, 700);
    ASSERT_TRUE(WaitFor([&] { return sizes->Lookup("k") == windowsize::Size{1000, 700}; }));
    w.Maximise();
    w.SetFullscreen(true);
    w.Minimise();
    // An ignored event leaves nothing to poll for, so the test waits a fixed time for a wrong size
    // to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sizes->Lookup("k"), (windowsize::Size{1000, 700})) << "only normal sizes are remembered";
}

TEST_F(WindowAdaptersTest, PresentableFollowsTheShellWindow) {
    auto w = Make("w1", true);
    PresentableShellWindow p(w);
    EXPECT_FALSE(p.IsVisible());
    w.Show();
    EXPECT_TRUE(p.IsVisible());
    p.Focus();
    EXPECT_TRUE(w.IsFocused());
    EXPECT_EQ(p.NativeHandle(), 0u) << "the headless shell has no native windows";

    // A handle of 0 gives the presenter nothing to activate, so the call returns false. With a
    // null presenter it is the PresentFn itself that is empty and tests false; it is not called.
    auto presenter = foreground::NewPresenter(std::make_shared<platform::desktop::FakeWindowSystem>());
    EXPECT_FALSE(PresentWith(presenter)(w)) << "no native window to activate";
    EXPECT_FALSE(PresentWith(nullptr));
}

}  // namespace
}  // namespace tellam::host::windowpool
