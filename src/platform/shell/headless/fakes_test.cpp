/*
 * Drives each fake through the application's own interface and scripts or inspects it through the
 * backend, so both sides of a fake are covered together. Actions count in atomics and are awaited
 * with WaitFor, so the tests do not depend on an action having finished when the simulated press
 * or click returns.
 */
#include <gtest/gtest.h>

#include "platform/shell/testdata/test_support.h"

namespace tellam::platform::shell::headless {
namespace {

using shell::testing::RunningApp;
using shell::testing::WaitFor;

TEST(HeadlessFakes, FileDialogsCancelUnlessAnswered) {
    RunningApp run({}, {}, nullptr);
    auto& dialogs = run.app().GetDialogs();
    auto cancelled = dialogs.OpenFile({.title = "导入会员"});
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().Is(ErrDialogCancelled));
    EXPECT_EQ(cancelled.error().Text(), "cancelled by user");
    // The open dialog above was cancelled because nothing was queued. SaveFile takes this answer,
    // and the question after it gets its 是 without one.
    run.backend().DialogsFake().QueueFileAnswer(std::string("/tmp/members.xlsx"));
    EXPECT_EQ(dialogs.SaveFile({.fileName = "members.xlsx"}).value(), "/tmp/members.xlsx");
    EXPECT_EQ(dialogs.Message({.kind = MessageKind::Question, .title = "确认"}).value(), "是");
    EXPECT_EQ(run.backend().DialogsFake().Requests().size(), 3u);
}

TEST(HeadlessFakes, HotkeysReportATakenCombinationAndFireWhenPressed) {
    RunningApp run({}, {}, nullptr);
    auto& keys = run.app().GetGlobalShortcuts();
    run.backend().HotkeysFake().SetTaken("Ctrl+Alt+H", true);
    // Lower case on purpose: the mark set as Ctrl+Alt+H must match however the combination is
    // written.
    auto taken = keys.Register("ctrl+alt+h", [] {});
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().Is(ErrShortcutTaken));
    EXPECT_FALSE(keys.Register("Hyper+Q", [] {}));
    std::atomic<int> fired{0};
    ASSERT_TRUE(keys.Register("Ctrl+Alt+B", [&] { ++fired; }));
    EXPECT_FALSE(keys.Register("ctrl+alt+b", [] {})) << "registered twice";
    EXPECT_TRUE(run.backend().HotkeysFake().Press("Ctrl+Alt+B"));
    EXPECT_TRUE(WaitFor([&] { return fired.load() == 1; }));
    ASSERT_TRUE(keys.Unregister("Ctrl+Alt+B"));
    EXPECT_FALSE(keys.Unregister("Ctrl+Alt+B"));
    EXPECT_TRUE(keys.Registered().empty());
}

TEST(HeadlessFakes, TrayRunsClicksAndItems) {
    RunningApp run({}, {}, nullptr);
    std::atomic<int> clicks{0}, quits{0};
    auto menu = Menu::New();
    menu->AddText("显示主界面", [&](const MenuClick&) { ++clicks; });
    menu->AddSeparator();
    menu->AddText("退出系统", [&](const MenuClick&) { ++quits; });
    ASSERT_TRUE(run.app().GetTray().Set({"png", "禾岚会员管理系统", menu, [&] { ++clicks; }}));
    EXPECT_TRUE(run.backend().TrayFake().Click());
    EXPECT_TRUE(run.backend().TrayFake().ClickItem("退出系统"));
    // The icon's own action alone brings clicks to 1, as the menu item that also raises it is
    // never chosen.
    EXPECT_TRUE(WaitFor([&] { return clicks.load() == 1 && quits.load() == 1; }));
    run.backend().TrayFake().SetHostConnected(false);
    EXPECT_FALSE(run.app().GetTray().HostConnected());
}

TEST(HeadlessFakes, OpenerOnlyTakesWebAddressesAndExistingFiles) {
    RunningApp run({}, {}, nullptr);
    auto& o = run.app().GetOpener();
    EXPECT_TRUE(o.OpenURL("https://example.com/help"));
    EXPECT_TRUE(o.OpenURL("mailto:shop@example.com"));
    EXPECT_FALSE(o.OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(o.OpenURL("javascript:alert(1)"));
    EXPECT_FALSE(o.OpenURL("https://example.com/\nx"));
    EXPECT_TRUE(o.OpenPath("/tmp"));
    EXPECT_FALSE(o.OpenPath("relative.txt"));
    EXPECT_FALSE(o.OpenPath("/no/such/file"));
    // The two accepted addresses and /tmp are recorded; the five refused requests leave nothing.
    EXPECT_EQ(run.backend().OpenerFake().Opened().size(), 3u);
}

}  // namespace
}  // namespace tellam::platform::shell::headless
