/*
 * Calls the bound service "Window" by method name and JSON arguments, as a page would, and checks
 * its results, error texts and effect on real headless windows. The fixture joins a running
 * application, a popup pool, a session manager and the controller, and lets a test log in or take
 * the application away between calls. One test fixes the order of the checks, the other follows
 * windows through listing, focusing and closing.
 */
#include "controller/window/window.h"
#include "host/popup_windows.h"

#include <gtest/gtest.h>

#include "host/windowpool/manual_timers.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::controller {
namespace {

namespace shell = platform::shell;
using shell::testing::RunningApp;

// The bound service "Window" called as the pages call it.
class WindowServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running.WaitStarted());
        // With manual timers the pool's delayed work, such as the fallback showing and the refill
        // of the spare, does not run unless a test advances the clock.
        pool = std::make_shared<host::windowpool::PopupPool>(
            log, nullptr,
            host::windowpool::PopupPool::Deps{std::make_shared<host::windowpool::ManualTimers>(), {}});
        pool->AttachApp(running.shared());
        controller = NewWindow(
            host::NewOpenWindows([this] { return attached ? running.shared() : nullptr; }, pool, log),
            std::make_shared<Guard>(sessions, nullptr));
        ASSERT_TRUE(running.app().Bind(WindowService(controller)));
    }

    void Login() {
        infra::session::Session s;
        s.AdminID = 2;
        s.Username = "cashier";
        s.Role = "cashier";
        ASSERT_TRUE(sessions->Set(s));
    }
    std::expected<nlohmann::json, shell::CallError> Call(std::string_view method, nlohmann::json args) {
        return running.app().Call("Window", method, args);
    }
    // The error text of a failed call, or "ok".
    std::string Outcome(std::string_view method, nlohmann::json args) {
        auto r = Call(method, std::move(args));
        if (r) return "ok";
        // A refusal reaches the page as a runtime error that carries the service's message.
        EXPECT_EQ(r.error().kind, "RuntimeError");
        return r.error().message;
    }

    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    // The sessions log to a discarding logger, so their records do not disturb the count taken
    // from the sink.
    std::shared_ptr<infra::session::SessionManager> sessions =
        std::make_shared<infra::session::SessionManager>(infra::logger::NewDiscard(), std::filesystem::path{});
    RunningApp running{shell::AppOptions{}, shell::headless::HeadlessOptions{}, nullptr};
    std::shared_ptr<host::windowpool::PopupPool> pool;
    std::shared_ptr<WindowController> controller;
    bool attached = true;
};

TEST_F(WindowServiceTest, ChecksRunLoginThenNameThenApplication) {
    struct Case {
        const char* what;
        bool loggedIn;
        bool app;
        std::string method;
        nlohmann::json args;
        std::string want;
    };
    const nlohmann::json none = nlohmann::json::array();
    // An array with one object: the call's single argument.
    const nlohmann::json empty = {{{"name", ""}}};
    const nlohmann::json named = {{{"name", "w1"}}};
    // Rows that break several rules at once fix the order. Logged out with an empty name and no
    // application gives the login error; logged in with an empty name and no application gives the
    // name error.
    for (const Case& c : {
             Case{"list, logged out", false, false, "ListOpenWindows", none, "未登录"},
             Case{"close all, logged out", false, true, "CloseAllOpenWindows", none, "未登录"},
             Case{"focus, logged out, empty name", false, false, "FocusOpenWindow", empty, "未登录"},
             Case{"close, empty name before the application", true, false, "CloseOpenWindow", empty, "窗口名不能为空"},
             Case{"focus, no name at all", true, true, "FocusOpenWindow", {nlohmann::json::object()}, "窗口名不能为空"},
             Case{"focus, no application", true, false, "FocusOpenWindow", named, "应用尚未就绪"},
             Case{"list, no application", true, false, "ListOpenWindows", none, "应用尚未就绪"},
             Case{"close all, no application", true, false, "CloseAllOpenWindows", none, "应用尚未就绪"},
             Case{"unknown window is no error", true, true, "CloseOpenWindow", named, "ok"},
             Case{"close all with none open", true, true, "CloseAllOpenWindows", none, "ok"},
         }) {
        // The login state is set anew for each row, so a row does not depend on the one before it.
        if (c.loggedIn) {
            Login();
        } else {
            ASSERT_TRUE(sessions->Clear());
        }
        attached = c.app;
        EXPECT_EQ(Outcome(c.method, c.args), c.want) << c.what;
    }
    ASSERT_TRUE(sessions->Clear());
    // Called directly, the controller returns the typed error, which the JSON call reduces to
    // text.
    auto refused = controller->ListOpenWindows();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_EQ(sink->Records().size(), 1u) << "only the ignored close is logged";
}

TEST_F(WindowServiceTest, ListsFocusesAndClosesThroughThePages) {
    Login();
    EXPECT_EQ(*Call("ListOpenWindows", nlohmann::json::array()), nlohmann::json::array());

    host::windowpool::Request r;
    r.Kind = "recharge";
    r.Route = "/recharge";
    r.Title = "会员充值";
    auto w = pool->Acquire(r).value();
    // The pool makes its windows hidden, and the fallback that would show this one waits for the
    // manual clock.
    w.Show();
    auto other = running.app().CreateWindow({.name = "login", .hidden = false}).value();
    // Takes the focus first, so that the later check on the popup proves that the focus moved. The
    // main window is also absent from the list below.
    running.app().CreateWindow({.name = "main", .hidden = false}).value().Focus();
    EXPECT_EQ(*Call("ListOpenWindows", nlohmann::json::array()),
              (nlohmann::json{{{"name", w.Name()}, {"title", "会员充值"}}, {{"name", "login"}, {"title", "登录"}}}));

    ASSERT_TRUE(Call("FocusOpenWindow", {{{"name", w.Name()}}}));
    EXPECT_TRUE(w.IsFocused());
    // The call succeeds although the main window stays open.
    ASSERT_TRUE(Call("CloseOpenWindow", {{{"name", "main"}}}));
    EXPECT_TRUE(running.app().WindowByName("main").has_value()) << "the main window is never closed here";
    ASSERT_TRUE(Call("CloseOpenWindow", {{{"name", w.Name()}}}));
    EXPECT_FALSE(w.Exists());
    // Closing through the service runs the pool's closing hook, which drops the popup from its
    // list.
    EXPECT_TRUE(pool->Popups().empty());
    EXPECT_EQ(*Call("CloseAllOpenWindows", nlohmann::json::array()), nullptr) << "the count is not returned";
    // Closing all also reaches a window that the pool did not make.
    EXPECT_FALSE(other.Exists());
}

}  // namespace
}  // namespace tellam::controller
