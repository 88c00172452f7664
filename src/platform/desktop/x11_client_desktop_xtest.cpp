#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/desktop/x11_client_desktop.h"

// Xlib last: its macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool
#undef True
#undef False
#undef None

namespace tellam::platform::desktop {
namespace {

using namespace std::chrono_literals;

template <class F>
bool Eventually(F&& cond) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return cond();
}

// A top-level window of "another program" on a connection of the test's own,
// saying it belongs to this process.
class ClientWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr) << "no X display";
    }
    void TearDown() override {
        if (dpy_ != nullptr) XCloseDisplay(dpy_);
    }
    Window Make(const char* title) {
        Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 10, 10, 320, 240, 0, 0, 0xffffff);
        long pid = getpid();
        XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_PID", 0), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", 0), XInternAtom(dpy_, "UTF8_STRING", 0), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                        static_cast<int>(std::strlen(title)));
        XClassHint hint{const_cast<char*>("weixin.exe"), const_cast<char*>("Weixin.exe")};
        XSetClassHint(dpy_, w, &hint);
        XMapWindow(dpy_, w);
        XSync(dpy_, 0);
        return w;
    }
    std::optional<TopLevelWindow> Find(ClientDesktop& d, Window w, std::vector<std::uint32_t> withdrawnOf) {
        auto all = d.TopLevelWindows(withdrawnOf);
        if (!all) return std::nullopt;
        for (auto& t : *all)
            if (t.handle == w) return t;
        return std::nullopt;
    }
    Display* dpy_ = nullptr;
};

TEST_F(ClientWindowTest, ListsTitlePidClassAndSizeAndKeepsAWithdrawnWindowInvisible) {
    auto desktop = NewX11ClientDesktop();
    const auto me = static_cast<std::uint32_t>(getpid());
    Window w = Make("微信");
    ASSERT_TRUE(Eventually([&] {
        auto t = Find(*desktop, w, {});
        return t && t->visible;
    })) << "the window manager did not list the window";
    auto t = *Find(*desktop, w, {});
    EXPECT_EQ(t.title, "微信");
    EXPECT_EQ(t.pid, me);
    EXPECT_EQ(t.wmClass, (std::vector<std::string>{"weixin.exe", "Weixin.exe"}));
    EXPECT_TRUE(t.managed);
    EXPECT_GT(t.width, 0);  // the window manager may have resized it

    // Hidden to the tray: withdrawn, still found for its process, invisible.
    XUnmapWindow(dpy_, w);
    XSync(dpy_, 0);
    ASSERT_TRUE(Eventually([&] {
        auto hidden = Find(*desktop, w, {me});
        return hidden && !hidden->visible;
    }));
    auto plain = Find(*desktop, w, {});
    EXPECT_TRUE(!plain || !plain->visible);

    // A window that is gone is left out, without an X error ending the test.
    XDestroyWindow(dpy_, w);
    XSync(dpy_, 0);
    EXPECT_TRUE(Eventually([&] { return !Find(*desktop, w, {me}); }));
}

TEST_F(ClientWindowTest, KeysGoThroughXTest) {
    auto desktop = NewX11ClientDesktop();
    EXPECT_TRUE(desktop->SendKey(Key::Control, true));
    EXPECT_TRUE(desktop->SendKey(Key::Control, false));
}

}  // namespace
}  // namespace tellam::platform::desktop
