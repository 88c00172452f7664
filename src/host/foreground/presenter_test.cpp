/*
 * Runs a real Presenter against a fake window system and a hand-driven clock, so the five-second
 * visibility wait takes no real time. The fixture's sleep callback records each pause and moves
 * the clock on by the same amount, which is how the wait reaches its deadline. The tests compare
 * the fake's call log, the focus count and the active window with what each path should leave.
 * Another window is active at the start, so a refused or skipped activation shows as that window
 * still being active.
 */
#include "host/foreground/presenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/desktop/fake_window_system.h"

namespace tellam::host::foreground {
namespace {

using namespace std::chrono_literals;
using platform::desktop::FakeWindowSystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A shell window whose visibility the test controls; it turns visible after
// a given number of visibility checks.
class FakeShellWindow : public PresentableWindow {
public:
    FakeShellWindow(platform::desktop::WindowId handle, int hiddenChecks)
        : handle_(handle), hiddenChecks_(hiddenChecks) {}
    // The count is of checks that answer false: with hiddenChecks 3, checks 0, 1 and 2 fail and
    // the fourth succeeds.
    bool IsVisible() override { return checks_++ >= hiddenChecks_; }
    platform::desktop::WindowId NativeHandle() override { return handle_; }
    void Focus() override { ++focused_; }

    int focused_ = 0;
    int checks_ = 0;

private:
    platform::desktop::WindowId handle_;
    int hiddenChecks_;
};

class PresenterTest : public ::testing::Test {
protected:
    PresenterTest()
        : ws_(std::make_shared<FakeWindowSystem>()),
          presenter_(ws_, Timing{[this] { return now_; },
                                 [this](std::chrono::milliseconds d) {
                                     sleeps_.push_back(d);
                                     // Time moves only here; with a still clock the deadline in
                                     // WaitVisible would never pass.
                                     now_ += d;
                                 }}) {
        ws_->AddWindow(kOther);
        ws_->SetActive(kOther);
    }

    static constexpr platform::desktop::WindowId kWin = 7;
    static constexpr platform::desktop::WindowId kOther = 9;

    std::chrono::steady_clock::time_point now_{};
    std::vector<std::chrono::milliseconds> sleeps_;
    std::shared_ptr<FakeWindowSystem> ws_;
    // Declared last, so it is destroyed before the clock and sleep list that its callbacks reach
    // through `this`.
    Presenter presenter_;
};

TEST_F(PresenterTest, PresentActivatesAndFocusesAVisibleWindow) {
    ws_->AddWindow(kWin);
    FakeShellWindow w(kWin, 0);
    EXPECT_TRUE(presenter_.Present(&w));
    EXPECT_THAT(ws_->Calls(), ElementsAre("Raise 7", "Activate 7", "WaitActive 7"));
    EXPECT_EQ(ws_->ActiveWindow(), kWin);
    EXPECT_EQ(w.focused_, 1);
    EXPECT_THAT(sleeps_, IsEmpty());
}

TEST_F(PresenterTest, PresentWaitsForTheWindowToShow) {
    ws_->AddWindow(kWin);
    FakeShellWindow w(kWin, 3);
    EXPECT_TRUE(presenter_.Present(&w));
    EXPECT_THAT(sleeps_, ElementsAre(100ms, 100ms, 100ms));
}

TEST_F(PresenterTest, PresentGivesUpOnAWindowThatStaysHidden) {
    ws_->AddWindow(kWin);
    FakeShellWindow w(kWin, 1000);
    // The clock reads 0 to 5000 ms on the 51 checks that are followed by a sleep, because exactly
    // 5000 is not yet past the deadline; the 52nd, at 5100 ms, gives up.
    EXPECT_FALSE(presenter_.Present(&w));
    // Polled every 100 ms until just past the 5 seconds.
    EXPECT_EQ(sleeps_.size(), 51u);
    for (auto d : sleeps_) EXPECT_EQ(d, 100ms);
    EXPECT_THAT(ws_->Calls(), IsEmpty());
    EXPECT_EQ(w.focused_, 0);
}

TEST_F(PresenterTest, PresentWithoutWindowOrHandleTouchesNothing) {
    EXPECT_FALSE(presenter_.Present(nullptr));
    FakeShellWindow noHandle(0, 0);
    // This window counts as visible at once, so it is the zero handle that stops Present, before
    // the focus call.
    EXPECT_FALSE(presenter_.Present(&noHandle));
    EXPECT_EQ(noHandle.focused_, 0);
    EXPECT_THAT(ws_->Calls(), IsEmpty());
}

TEST_F(PresenterTest, PresentFocusesEvenWhenActivationIsRefused) {
    ws_->AddWindow(kWin);
    ws_->SetRefuseActivation(true);
    FakeShellWindow w(kWin, 0);
    EXPECT_FALSE(presenter_.Present(&w));
    // Present focuses the window after activation whatever the outcome, but returns only the
    // activation's result.
    EXPECT_EQ(w.focused_, 1);
    EXPECT_EQ(ws_->ActiveWindow(), kOther);
}

TEST_F(PresenterTest, MinimisedWindowIsRestoredBeforeItIsRaised) {
    ws_->AddWindow(kWin, {.visible = true, .minimised = true});
    EXPECT_TRUE(presenter_.PresentHandle(kWin));
    EXPECT_THAT(ws_->Calls(), ElementsAre("Restore 7", "Raise 7", "Activate 7", "WaitActive 7"));
    EXPECT_FALSE(ws_->State(kWin).minimised);
}

TEST_F(PresenterTest, PresentHandleShowsAHiddenWindowFirst) {
    // Hidden and minimised together make both optional steps run: PresentHandle shows the window
    // before Activate looks at the minimised state.
    ws_->AddWindow(kWin, {.visible = false, .minimised = true});
    EXPECT_TRUE(presenter_.PresentHandle(kWin));
    EXPECT_THAT(ws_->Calls(), ElementsAre("Show 7", "Restore 7", "Raise 7", "Activate 7", "WaitActive 7"));
    EXPECT_TRUE(ws_->State(kWin).visible);
}

TEST_F(PresenterTest, PresentHandleOfNoneOrAClosedWindowIsFalse) {
    EXPECT_FALSE(presenter_.PresentHandle(0));
    EXPECT_THAT(ws_->Calls(), IsEmpty());

    // A non-zero id passes the first guard, and failures of the single steps are ignored, so the
    // false comes from the final WaitActive.
    EXPECT_FALSE(presenter_.PresentHandle(42));  // never existed or already closed
    EXPECT_EQ(ws_->ActiveWindow(), kOther);
}

}  // namespace
}  // namespace tellam::host::foreground
