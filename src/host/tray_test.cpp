/*
 * Exercises the tray menu and the hidden start against a headless shell with a fake tray. Most
 * tests build a main window and the tray on the fixture's application, drive the fake tray or a
 * simulated close, then check window state, emitted events and log records.
 */
#include "host/tray.h"

#include <gtest/gtest.h>

#include "host/testing/ui_fixture.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;

uint32_t BigEndian(std::string_view s, std::size_t at) {
    // Shifts in one byte at a time, highest first: 00 00 02 58 gives 0, 0, 2, then 2 * 256 + 88 =
    // 600. The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

class TrayTest : public testing::UiFixture {
protected:
    void Build() {
        // The main window must exist before the tray is built, since its close button is hooked
        // there.
        main = CreateMain();
        BuildSystemTray(app, log, [this] { ++ensured; });
    }
    shell::headless::FakeTray& Tray() { return backend->TrayFake(); }

    shell::Window main;
    std::atomic<int> ensured{0};
};

TEST_F(TrayTest, IconTooltipAndMenu) {
    Build();
    auto tray = Tray().Current();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->tooltip, "禾岚会员管理系统");
    const std::string& png = tray->iconPng;
    // Signature (8 bytes), chunk length (4) and chunk type (4) put the width at offset 16 and the
    // height at 20, so the reads below reach offset 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(BigEndian(png, 16), 600u);  // IHDR width and height
    EXPECT_EQ(BigEndian(png, 20), 600u);

    std::vector<std::string> labels;
    for (const auto& item : tray->menu->Items()) {
        labels.push_back(item->GetKind() == shell::MenuItem::Kind::Separator ? "-" : item->Label());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"显示主界面", "-", "工作台", "收银台", "会员充值", "-", "退出系统"}));
}

TEST_F(TrayTest, IconAndFirstItemCallTheMainUiUpAndPagesNavigateAfterwards) {
    Build();
    ASSERT_TRUE(Tray().Click());
    ASSERT_TRUE(Tray().ClickItem("显示主界面"));
    EXPECT_TRUE(WaitFor([&] { return ensured.load() == 2; }));

    ASSERT_TRUE(Tray().ClickItem("收银台"));
    ASSERT_TRUE(events.WaitCount(1));
    // Read without waiting: the third call must already have happened when the event arrives, so
    // the main window is ensured before the page is told to navigate.
    EXPECT_EQ(ensured.load(), 3);
    EXPECT_EQ(events.Events()[0], (std::pair<std::string, nlohmann::json>{"menu-navigate", "/pos"}));
}

TEST_F(TrayTest, ClosingTheMainWindowHidesItToTheTray) {
    Build();
    main.Show();
    // False means that the close was cancelled, so the window still exists.
    EXPECT_FALSE(backend->SimulateUserClose("main"));
    EXPECT_TRUE(main.Exists());
    EXPECT_FALSE(main.IsVisible());
    EXPECT_EQ(Logged("主窗口已关闭并隐藏到托盘，应用继续后台运行").size(), 1u);
}

TEST_F(TrayTest, WithoutATrayHostClosingMinimisesInstead) {
    Build();
    Tray().SetHostConnected(false);
    main.Show();
    EXPECT_FALSE(backend->SimulateUserClose("main"));
    EXPECT_TRUE(main.IsVisible());
    EXPECT_TRUE(main.IsMinimised());
    EXPECT_EQ(Logged("未检测到系统托盘，主窗口已最小化，应用继续运行").size(), 1u);
}

TEST_F(TrayTest, QuitItemEndsTheRun) {
    shell::AppOptions opts;
    opts.handleSignals = false;
    shell::testing::RunningApp running(opts, {}, [&](shell::App& a) { BuildSystemTray(a.shared_from_this(), log, {}); });
    ASSERT_TRUE(running.WaitStarted());
    ASSERT_TRUE(running.backend().TrayFake().ClickItem("退出系统"));
    EXPECT_TRUE(WaitFor([&] { return running.Finished(); }));
    auto quit = Logged("收到退出指令");
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(quit[0]["source"], "系统托盘");
}

TEST_F(TrayTest, HiddenStartNeedsTheWholeArgumentAndATrayHost) {
    EXPECT_TRUE(HasHiddenArg({"--hidden"}));
    EXPECT_TRUE(HasHiddenArg({"--verbose", "--hidden"}));
    EXPECT_FALSE(HasHiddenArg({"--hidden=1"}));
    EXPECT_FALSE(HasHiddenArg({"--hiddenx"}));
    EXPECT_FALSE(HasHiddenArg({}));

    EXPECT_FALSE(StartHiddenInTray(*app, *log, std::chrono::milliseconds(0)));

    NewApplication({"--hidden"});
    EXPECT_TRUE(StartHiddenInTray(*app, *log, std::chrono::milliseconds(0)));

    // No tray host: the window shows as in a normal start. A host that
    // connects while we wait still counts.
    backend->TrayFake().SetHostConnected(false);
    // Starts as true so that the false below can only come from the call. It runs on its own
    // thread because the function does not wait on the UI thread.
    std::atomic<bool> result{true};
    std::thread waiter([&] { result = StartHiddenInTray(*app, *log, std::chrono::milliseconds(100)); });
    waiter.join();
    EXPECT_FALSE(result.load());
    EXPECT_EQ(Logged("未检测到系统托盘，以 --hidden 启动时仍显示窗口").size(), 1u);

    std::thread late([&] { result = StartHiddenInTray(*app, *log, std::chrono::seconds(5)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    backend->TrayFake().SetHostConnected(true);
    late.join();
    EXPECT_TRUE(result.load());
}

}  // namespace
}  // namespace tellam::host
