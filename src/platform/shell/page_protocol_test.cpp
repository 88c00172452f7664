/*
 * Drives the page protocol from end to end: each test sends JSON as the page in window "w1"
 * through the headless backend, then checks the answer or waits for the effect on the application.
 * Direct answers are compared at once, while window changes and menus are polled with WaitFor
 * because they need not be finished when Send returns.
 */
#include <gtest/gtest.h>

#include "platform/shell/app.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell {
namespace {

using testing::RunningApp;
using testing::WaitFor;

class PageProtocolTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so tests can rely on a started app
    // and an existing "w1".
    void SetUp() override {
        run = std::make_unique<RunningApp>(AppOptions{}, headless::HeadlessOptions{},
                                           [this](App& app) { ASSERT_TRUE(app.Bind(echo.Service())); });
        ASSERT_TRUE(run->WaitStarted());
        window = run->app().CreateWindow({.name = "w1", .hidden = false}).value();
    }
    // Send passes an already built message, while SendText passes raw text, which the nesting
    // tests need because their input is not valid JSON.
    nlohmann::json Send(nlohmann::json msg) { return run->backend().SimulatePageMessage("w1", std::move(msg)); }
    nlohmann::json SendText(std::string_view text) { return run->backend().SimulatePageText("w1", text); }

    // Declared before `run` so that it is destroyed after it: the running app is bound to this
    // object's service.
    testing::Echo echo;
    std::unique_ptr<RunningApp> run;
    Window window;
};

TEST_F(PageProtocolTest, CallsCarryTheirWindowAndAnswerResultOrError) {
    EXPECT_EQ(Send({{"type", "call"}, {"service", "Echo"}, {"method", "Window"}, {"args", nlohmann::json::array()}}),
              (nlohmann::json{{"result", "w1"}}));
    auto bad = Send({{"type", "call"}, {"service", "Echo"}, {"method", "Ping"}, {"args", {1, 2}}});
    EXPECT_EQ(bad["error"]["kind"], "TypeError");
    // The service is a number and the method is absent, so the message itself is malformed, unlike
    // the call above, which has the right shape but the wrong arguments.
    auto odd = Send({{"type", "call"}, {"service", 5}});
    EXPECT_EQ(odd["error"]["kind"], "TypeError");
    // The operator reads the page's error: no words of the JSON library in it.
    EXPECT_EQ(odd["error"]["message"], "消息格式不对：参数格式不正确");
    EXPECT_EQ(Send({{"type", "dance"}})["error"]["kind"], "TypeError");
}

// A message too deep to handle safely is answered, not handled.
TEST_F(PageProtocolTest, AMessageNestedTooDeeplyIsRefusedWithItsReason) {
    // The brackets are never closed, so a parser would find only broken JSON. Getting the nesting
    // reason back shows that depth was judged first.
    const std::string deep(70'000, '[');
    for (const std::string& text : {R"({"type":"call","service":"Echo","method":"Ping","args":[)" + deep + "]}",
                                   R"({"type":"emit","name":"test-echo","data":)" + deep + "}"}) {
        auto answer = SendText(text);
        EXPECT_EQ(answer["error"]["kind"], "TypeError");
        EXPECT_EQ(answer["error"]["message"], kErrPageMessageTooDeep);
    }
    // Checked before the valid call below, so it covers just the two refused messages.
    EXPECT_EQ(echo.runs.load(), 0);
    // A key of the page's own that reads like a refusal is only a key.
    EXPECT_EQ(SendText(R"({"type":"call","service":"Echo","method":"Window","args":[],"refused":"x"})"),
              (nlohmann::json{{"result", "w1"}}));
}

TEST_F(PageProtocolTest, ReadyFiresRuntimeReadyAndWindowOpsActOnTheWindow) {
    // Atomic because the handler may run on another thread than the one polling it.
    std::atomic<int> ready{0};
    window.On(WindowEventKind::RuntimeReady, [&](const WindowEvent&) { ++ready; });
    Send({{"type", "ready"}});
    EXPECT_TRUE(WaitFor([&] { return ready.load() == 1; }));
    // Each operation is awaited before the next is sent, and close comes last because it ends the
    // window that the others act on.
    Send({{"type", "window"}, {"op", "minimise"}});
    EXPECT_TRUE(WaitFor([&] { return window.IsMinimised(); }));
    Send({{"type", "window"}, {"op", "hide"}});
    EXPECT_TRUE(WaitFor([&] { return !window.IsVisible(); }));
    Send({{"type", "window"}, {"op", "close"}});
    EXPECT_TRUE(WaitFor([&] { return !window.Exists(); }));
}

TEST_F(PageProtocolTest, RowContextMenuHandsTheRowDataToTheItem) {
    // The promise carries the click out of the handler. It can be set only once, so the item must
    // be clicked a single time.
    std::promise<MenuClick> clicked;
    auto menu = Menu::New();
    menu->AddText("查看账单详情", [&](const MenuClick& c) { clicked.set_value(c); });
    ASSERT_TRUE(run->app().RegisterContextMenu("bill-row-menu", menu));
    // A well-formed message naming an unregistered menu gives ReferenceError, not the TypeError
    // used for bad shapes.
    auto unknown = Send({{"type", "contextmenu"}, {"menu", "nope"}, {"data", "1"}});
    EXPECT_EQ(unknown["error"]["kind"], "ReferenceError");
    Send({{"type", "contextmenu"}, {"menu", "bill-row-menu"}, {"data", "42"}, {"x", 5}, {"y", 6}});
    // The click below needs a menu that is already showing, so the test waits for the backend to
    // record one.
    ASSERT_TRUE(WaitFor([&] { return run->backend().LastContextMenu().has_value(); }));
    EXPECT_EQ(run->backend().LastContextMenu()->at, (Position{5, 6}));
    ASSERT_TRUE(run->backend().ClickContextMenuItem("查看账单详情"));
    auto c = clicked.get_future().get();
    EXPECT_EQ(c.window, "w1");
    // The row data stays the text "42"; it is not turned into a number.
    EXPECT_EQ(c.context, (nlohmann::json{{"contextMenuData", "42"}}));
}

// Follows one accelerator from a nested menu item to a key press and then to its removal.
TEST_F(PageProtocolTest, ApplicationMenuAcceleratorsBecomeKeyBindings) {
    std::promise<std::string> fired;
    auto menu = Menu::New();
    auto system = menu->AddSubmenu("系统(&S)");
    auto item = system->AddText("工作台", [&](const MenuClick& c) { fired.set_value(c.window); }, "Ctrl+1");
    // This item has no accelerator, so the menu yields one binding, not two.
    system->AddText("收银台", [](const MenuClick&) {});
    run->app().SetApplicationMenu(menu);
    ASSERT_EQ(run->app().Bindings().GetAll().size(), 1u);
    EXPECT_EQ(run->app().ApplicationMenu(), menu);
    EXPECT_FALSE(run->backend().SimulateKey("w1", "Ctrl+2"));
    // The lower-case spelling reaches the binding added as "Ctrl+1", since matching is by
    // combination.
    ASSERT_TRUE(run->backend().SimulateKey("w1", "ctrl+1"));
    EXPECT_EQ(fired.get_future().get(), "w1");
    // Removing the accelerator at run time: the caller removes the binding.
    item->RemoveAccelerator();
    // A true result shows the binding was still in place after the item lost its accelerator:
    // changing the item alone does not reach the key table.
    EXPECT_TRUE(run->app().Bindings().Remove("Ctrl+1"));
    EXPECT_FALSE(run->backend().SimulateKey("w1", "Ctrl+1"));
}

}  // namespace
}  // namespace tellam::platform::shell
