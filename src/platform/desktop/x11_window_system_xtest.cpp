/*
 * Drives the X11 window system against a running X server and window manager, with real top-level
 * windows created on a second connection, `dpy_`. The window ids from MakeWindow are handed to
 * `ws_`, and the result is read back through `ws_` or, in Active, straight from the root window.
 * Two connections are not ordered with each other, so requests made on `dpy_` have to be
 * synchronised before `ws_` is asked about them. The last test needs no fixture, because it names
 * a display that is expected to be absent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/desktop/x11_window_system.h"

// Xlib last: its macros (None, Status, Bool, True, False) clash with names in
// the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef True
#undef False
#undef None

namespace tellam::platform::desktop {
namespace {

using namespace std::chrono_literals;

// The window manager answers asynchronously: waits up to 20 seconds for
// `cond` (a loaded machine may keep the window manager waiting that long).
template <class F>
bool Eventually(F&& cond) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return cond();
}

// Plain top-level windows on a connection of the test's own, standing in for
// the program's windows and for another program's windows.
class X11WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr) << "no X display";
        ws_ = NewX11WindowSystem();
    }
    void TearDown() override {
        // gtest runs TearDown even when the assertion in SetUp failed, and `dpy_` is still null
        // then.
        if (dpy_ != nullptr) XCloseDisplay(dpy_);
    }

    Window MakeWindow(bool map = true) {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 10, 10, 200, 150, 0, 0, 0xffffff);
        // The events must be selected before the window is mapped. Otherwise MapNotify could be
        // missed and the loop below would block for good.
        XSelectInput(dpy_, w, StructureNotifyMask);
        if (map) {
            XMapWindow(dpy_, w);
            XEvent ev;
            do {
                XWindowEvent(dpy_, w, StructureNotifyMask, &ev);
            } while (ev.type != MapNotify);
        }
        // Makes the server process the creation before the id is used on the other connection.
        // This matters most for an unmapped window, which has no event to wait for.
        XSync(dpy_, 0);
        return w;
    }

    // _NET_ACTIVE_WINDOW as the window manager published it, read on the
    // test's own connection.
    Window Active() {
        Atom prop = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", 0);
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Window out = 0;
        // Asks for one 32-bit item. Xlib hands items of format 32 back as an array of longs, so
        // the buffer can be read as a Window. A missing property leaves `n` at 0 and the result at
        // 0.
        if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), prop, 0, 1, 0, XA_WINDOW, &type, &format, &n,
                               &after, &data) == Success &&
            data != nullptr && n == 1) {
            out = *reinterpret_cast<Window*>(data);
        }
        if (data != nullptr) XFree(data);
        return out;
    }

    Display* dpy_ = nullptr;
    std::unique_ptr<WindowSystem> ws_;
};

TEST_F(X11WindowSystemTest, ActivatesEitherOfTwoWindows) {
    Window first = MakeWindow();
    Window second = MakeWindow();

    // The third round goes back to a window that has already been active, so the focus has to move
    // in both directions.
    for (Window w : {first, second, first}) {
        ASSERT_TRUE(ws_->Raise(w).has_value());
        ASSERT_TRUE(ws_->Activate(w).has_value());
        EXPECT_TRUE(ws_->WaitActive(w, 3s)) << "window " << w;
        EXPECT_EQ(Active(), w);
        EXPECT_EQ(ws_->ActiveWindow(), w);
    }
}

TEST_F(X11WindowSystemTest, ShowMapsAHiddenWindow) {
    Window w = MakeWindow(/*map=*/false);
    EXPECT_FALSE(ws_->IsVisible(w));
    EXPECT_FALSE(ws_->IsMinimised(w));

    ASSERT_TRUE(ws_->Show(w).has_value());
    EXPECT_TRUE(Eventually([&] { return ws_->IsVisible(w); }));
}

TEST_F(X11WindowSystemTest, RestoreBringsBackAMinimisedWindow) {
    Window w = MakeWindow();
    // A non-zero result only says that the request was sent. The window manager acts on it later,
    // hence the polling below.
    ASSERT_NE(XIconifyWindow(dpy_, w, DefaultScreen(dpy_)), 0);
    XSync(dpy_, 0);
    ASSERT_TRUE(Eventually([&] { return ws_->IsMinimised(w); }));
    EXPECT_TRUE(ws_->IsVisible(w)) << "a minimised window counts as shown";

    ASSERT_TRUE(ws_->Restore(w).has_value());
    ASSERT_TRUE(ws_->Activate(w).has_value());
    EXPECT_TRUE(ws_->WaitActive(w, 3s));
    EXPECT_TRUE(Eventually([&] { return !ws_->IsMinimised(w); }));
}

TEST_F(X11WindowSystemTest, DestroyedWindowGivesErrorsNotACrash) {
    Window w = MakeWindow();
    XDestroyWindow(dpy_, w);
    // The destruction must have reached the server before `ws_` asks about the id on its own
    // connection.
    XSync(dpy_, 0);

    EXPECT_FALSE(ws_->IsVisible(w));
    EXPECT_FALSE(ws_->IsMinimised(w));
    // The braces run all four calls before the first result is checked, so each one meets the
    // destroyed window.
    for (auto result : {ws_->Show(w), ws_->Restore(w), ws_->Raise(w), ws_->Activate(w)}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().Is(ErrNoSuchWindow)) << result.error().Text();
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ws_->WaitActive(w, 3s));
    // The limit of 1s lies well below the 3s timeout, so sitting out the timeout would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a missing window must not be waited for";

    // The connection stays usable afterwards.
    Window other = MakeWindow();
    ASSERT_TRUE(ws_->Activate(other).has_value());
    EXPECT_TRUE(ws_->WaitActive(other, 3s));
}

TEST(X11WindowSystemNoDisplay, FailsWithoutADisplay) {
    auto ws = NewX11WindowSystem(":4711");
    EXPECT_FALSE(ws->IsVisible(1));
    EXPECT_EQ(ws->ActiveWindow(), 0u);
    auto r = ws->Activate(1);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().Is(ErrNoDisplay));
}

}  // namespace
}  // namespace tellam::platform::desktop
