/*
 * Checks the launcher's routing without a desktop. Steps builds fakes that append to Script::calls
 * and answer from the Script's fields, so a case can assert the outcome as well as the exact order
 * of steps. A second test reads the log records of one route.
 */
#include "service/wechat/wechat_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tellam::service {
namespace {

using Window = platform::desktop::ChatWindow;

// Every step a fake that records its call; the test sets what each answers.
struct Script {
    // Empty by default. Together with running = false, an untouched Script describes a client that
    // is not running but can be located and started.
    std::optional<Window> main;
    bool running = false;
    bool focusOK = true;
    bool presentOK = false;
    bool restoreOK = true;
    std::vector<std::optional<Window>> visibleAfterWait;  // one answer per wait
    bool locateOK = true;
    bool startOK = true;
    bool uriOK = false;
    std::vector<std::string> calls;
};

// The fakes capture s by reference, so the Script must outlive the launcher that holds the
// returned steps.
WechatLauncherSteps Steps(Script& s) {
    WechatLauncherSteps st;
    st.mainWindow = [&s] {
        s.calls.push_back("mainWindow");
        return s.main;
    };
    st.running = [&s] {
        s.calls.push_back("running");
        return s.running;
    };
    st.focus = [&s](const Window& w) -> Status {
        s.calls.push_back("focus " + std::to_string(w.Handle));
        return s.focusOK ? Ok() : Fail(Error::New("not allowed"));
    };
    st.present = [&s](platform::desktop::WindowId id) {
        s.calls.push_back("present " + std::to_string(id));
        return s.presentOK;
    };
    st.restore = [&s]() -> Status {
        s.calls.push_back("restore");
        return s.restoreOK ? Ok() : Fail(Error::New("xtest"));
    };
    st.waitVisible = [&s](std::chrono::milliseconds d) -> std::optional<Window> {
        // Recording the duration pins kVisibleWait, since the cases expect "wait 3000".
        s.calls.push_back("wait " + std::to_string(d.count()));
        // Once the prepared answers run out, a wait reports no window. A case that lists none
        // therefore sees a timeout at once, without real waiting.
        if (s.visibleAfterWait.empty()) return std::nullopt;
        auto w = s.visibleAfterWait.front();
        s.visibleAfterWait.erase(s.visibleAfterWait.begin());
        return w;
    };
    st.locate = [&s]() -> Result<WechatInstall> {
        s.calls.push_back("locate");
        // Open must not pass this error on: the cases expect ErrWechatNotInstalled or
        // ErrWechatNotShown in its place.
        if (!s.locateOK) return Fail(ErrWechatNotLocated);
        // The entry is left empty, so Describe falls back to the last argument and the start is
        // recorded as "start /w/Weixin.exe".
        return WechatInstall{"wine-prefix", {}, {"/usr/bin/wine", "/w/Weixin.exe"}, "/w"};
    };
    st.start = [&s](const WechatInstall& in) -> Status {
        s.calls.push_back("start " + in.Describe());
        // This text comes back in the case without a scheme, behind the launcher's own prefix.
        return s.startOK ? Ok() : Fail(Error::New("exec failed"));
    };
    st.openURI = [&s]() -> Status {
        s.calls.push_back("openURI");
        return s.uriOK ? Ok() : Fail(ErrWechatNoScheme);
    };
    return st;
}

// The values are handle, title, visibility, width and height. kVisible and kHidden share handle 7,
// so they stand for one window before and after it is shown.
const Window kVisible{7, "微信", true, 900, 700};
const Window kHidden{7, "微信", false, 900, 700};
// A width of 400 is below both 500 and the height of 600, so the launcher takes this for the login
// window; kHidden at 900 by 700 is not one.
const Window kLogin{9, "微信", false, 400, 600};

// Each case lists the full call sequence, so an extra step fails it just as a missing one does. In
// the login case the first wait answers nothing and the second kVisible, which forces the relaunch
// and then lets it succeed.
TEST(WechatLauncherTest, TheChainOfFallbacks) {
    struct Case {
        const char* name;
        std::function<void(Script&)> setup;
        std::vector<std::string> calls;
        std::optional<Error> err;  // the sentinel the error is, when it fails
        // For an error built on the spot, which has no sentinel to compare with. A case with
        // neither err nor errText expects success.
        const char* errText = nullptr;
    } cases[] = {
        {"visible main window focused, nothing started", [](Script& s) { s.main = kVisible; },
         {"mainWindow", "focus 7"}, std::nullopt},
        {"focus refused: present", [](Script& s) { s.main = kVisible; s.focusOK = false; s.presentOK = true; },
         {"mainWindow", "focus 7", "present 7"}, std::nullopt},
        {"neither activates", [](Script& s) { s.main = kVisible; s.focusOK = false; },
         {"mainWindow", "focus 7", "present 7"}, ErrWechatNotForeground},
        {"hidden in the tray: hotkey, shown within the wait, focused",
         [](Script& s) { s.main = kHidden; s.visibleAfterWait = {kVisible}; },
         {"mainWindow", "restore", "wait 3000", "focus 7"}, std::nullopt},
        {"hidden, hotkey shows nothing", [](Script& s) { s.main = kHidden; },
         {"mainWindow", "restore", "wait 3000"}, ErrWechatNotShown},
        {"hotkey cannot be typed", [](Script& s) { s.main = kHidden; s.restoreOK = false; },
         {"mainWindow", "restore"}, ErrWechatNotShown},
        {"hidden portrait login window: a second instance shows it",
         [](Script& s) { s.main = kLogin; s.visibleAfterWait = {std::nullopt, kVisible}; },
         {"mainWindow", "restore", "wait 3000", "locate", "start /w/Weixin.exe", "wait 3000", "focus 7"}, std::nullopt},
        {"login window, relaunch cannot be located", [](Script& s) { s.main = kLogin; s.locateOK = false; },
         {"mainWindow", "restore", "wait 3000", "locate"}, ErrWechatNotShown},
        {"running without a main window: never a login window",
         [](Script& s) { s.running = true; },
         {"mainWindow", "running", "restore", "wait 3000"}, ErrWechatNotShown},
        {"not running: started", [](Script&) {}, {"mainWindow", "running", "locate", "start /w/Weixin.exe"},
         std::nullopt},
        {"start fails, scheme opens", [](Script& s) { s.startOK = false; s.uriOK = true; },
         {"mainWindow", "running", "locate", "start /w/Weixin.exe", "openURI"}, std::nullopt},
        {"start fails, no scheme", [](Script& s) { s.startOK = false; },
         {"mainWindow", "running", "locate", "start /w/Weixin.exe", "openURI"}, std::nullopt,
         "启动微信失败：exec failed"},
        {"not located, scheme opens", [](Script& s) { s.locateOK = false; s.uriOK = true; },
         {"mainWindow", "running", "locate", "openURI"}, std::nullopt},
        {"not located, no scheme: not installed", [](Script& s) { s.locateOK = false; },
         {"mainWindow", "running", "locate", "openURI"}, ErrWechatNotInstalled},
    };
    for (auto& c : cases) {
        // A fresh Script for each case keeps recorded calls and wait answers from leaking into the
        // next.
        Script s;
        c.setup(s);
        // The null logger also exercises the constructor's discarding fallback.
        WechatLauncher launcher(nullptr, Steps(s));
        auto got = launcher.Open();
        EXPECT_EQ(s.calls, c.calls) << c.name;
        if (c.err) {
            // An assertion rather than an expectation, because the next line reads the error. It
            // leaves the whole test, so the remaining cases do not run after it.
            ASSERT_FALSE(got) << c.name;
            EXPECT_TRUE(got.error().Is(*c.err)) << c.name << ": " << got.error().Text();
        } else if (c.errText != nullptr) {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().Text(), c.errText) << c.name;
        } else {
            // The streamed message is evaluated only when the expectation fails, so error() is not
            // read from a successful result.
            EXPECT_TRUE(got) << c.name << ": " << got.error().Text();
        }
    }
}

// Follows the route where focus is refused and present works. The warning must come first, and the
// via field of the success record must name the step that raised the window.
TEST(WechatLauncherTest, LogsSayWhichWayTheWindowCameToTheFront) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    Script s;
    s.main = kVisible;
    s.focusOK = false;
    s.presentOK = true;
    WechatLauncher launcher(std::make_shared<infra::logger::Logger>(sink), Steps(s));
    ASSERT_TRUE(launcher.Open());
    auto r = sink->Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["msg"], "打开微信：Focus 失败，尝试 PresentHandle");
    EXPECT_EQ(r[1]["msg"], "打开微信：已把主窗口切到前台");
    EXPECT_EQ(r[1]["via"], "PresentHandle");
    EXPECT_EQ(r[1]["hwnd"], 7);
}

}  // namespace
}  // namespace tellam::service
