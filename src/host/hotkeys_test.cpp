/*
 * Tests the hotkeys on a headless shell whose fake shortcut manager can mark a combination as
 * taken and simulate a press. Several tests call Reconcile by hand in place of the
 * application-started event; one runs a real application to cover that event and the boss key from
 * press to window. Failures are checked on both sides, in what GlobalHotkeys reports and in what
 * the fake still holds. The last tests cover how saved values are written and how the error text
 * is worded.
 */
#include "host/hotkeys.h"

#include <gtest/gtest.h>

#include "host/menu.h"
#include "host/testing/ui_fixture.h"

namespace tellam::host {
namespace {

namespace shell = platform::shell;
using shell::testing::WaitFor;

using Registered = std::vector<std::string>;

class GlobalHotkeysTest : public testing::UiFixture {
protected:
    void Init(std::string boss) {
        // Has to be set before Init, which reads the configuration once and keeps the result in
        // its entries.
        cfg->Set(service::kBossKeyConfigKey, std::move(boss));
        hotkeys->Init(app, sessions, cfg, log, [this] { ++ensured; });
    }
    shell::headless::FakeGlobalShortcuts& Fake() { return backend->HotkeysFake(); }

    std::shared_ptr<GlobalHotkeys> hotkeys = GlobalHotkeys::New();
    // Atomic because in the running-application test the callback counts on the application's
    // thread while the test thread reads.
    std::atomic<int> ensured{0};
};

TEST_F(GlobalHotkeysTest, NothingIsReadyBeforeStartUpInitialisesIt) {
    EXPECT_TRUE(hotkeys->Items().empty());
    EXPECT_TRUE(hotkeys->Values().empty());
    EXPECT_EQ(hotkeys->Apply({}, {}).error().Text(), "应用尚未就绪");
    EXPECT_EQ(hotkeys->SetCapture(true).error().Text(), "应用尚未就绪");
    // SetCapture returned before touching the flag, so the refused call leaves no capture behind.
    EXPECT_FALSE(hotkeys->Capturing());
}

TEST_F(GlobalHotkeysTest, ConfiguredBossKeyIsNormalisedAndUnusableOnesCountAsNone) {
    Init("");
    ASSERT_TRUE(hotkeys->Reconcile());
    // An action without a combination is still listed, with empty text and not registered;
    // reconciling it is no failure.
    EXPECT_EQ(hotkeys->Items(), (std::vector<service::GlobalShortcutItem>{{"toggle-main", "切换主界面显示/隐藏", "", false}}));
    EXPECT_TRUE(Fake().Registered().empty());

    // Each further configuration gets a new instance, because Init is meant to run once per
    // object.
    auto again = GlobalHotkeys::New();
    cfg->Set(service::kBossKeyConfigKey, "H");
    again->Init(app, sessions, cfg, log, nullptr);
    EXPECT_EQ(again->Items()[0].Accelerator, "");
    // Exactly one warning: the empty text above logged none, so an unset hotkey is not treated as
    // a bad value.
    ASSERT_EQ(Logged("快捷键配置值不受支持，已按未启用处理").size(), 1u);

    auto third = GlobalHotkeys::New();
    cfg->Set(service::kBossKeyConfigKey, "ctrl + alt + h");
    third->Init(app, sessions, cfg, log, nullptr);
    ASSERT_TRUE(third->Reconcile());
    EXPECT_EQ(third->Items(), (std::vector<service::GlobalShortcutItem>{{"toggle-main", "切换主界面显示/隐藏", "Ctrl+Alt+H", true}}));
    EXPECT_EQ(third->Values(), (GlobalHotkeys::Shortcuts{{"toggle-main", "Ctrl+Alt+H"}}));
}

TEST_F(GlobalHotkeysTest, FailedSaveBringsThePreviousHotkeyBack) {
    Init("Ctrl+Alt+H");
    ASSERT_TRUE(hotkeys->Reconcile());
    Fake().SetTaken("Ctrl+Alt+J", true);

    // Apply drops Ctrl+Alt+H, fails on Ctrl+Alt+J, then restores and registers Ctrl+Alt+H. The
    // empty tolerated set is what makes the failure count.
    auto st = hotkeys->Apply({{"toggle-main", "Ctrl+Alt+J"}}, {});
    ASSERT_FALSE(st);
    const auto* gse = st.error().As<service::GlobalShortcutError>();
    ASSERT_NE(gse, nullptr);
    EXPECT_EQ(gse->ID, "toggle-main");
    EXPECT_EQ(gse->Accelerator, "Ctrl+Alt+J");
    // No conflict id, since the combination is held outside the program and not by another of its
    // actions.
    EXPECT_EQ(gse->ConflictID, "");
    EXPECT_TRUE(gse->Unwrap().Is(shell::ErrShortcutTaken));
    EXPECT_EQ(st.error().Text(), "toggle-main 注册失败（Ctrl+Alt+J）：" + gse->Err.Text());

    // Checked on the fake as well as through Values, because a rollback that restored only the
    // text would leave the hotkey dead.
    EXPECT_EQ(Fake().Registered(), (Registered{"Ctrl+Alt+H"}));
    EXPECT_EQ(hotkeys->Values(), (GlobalHotkeys::Shortcuts{{"toggle-main", "Ctrl+Alt+H"}}));
    EXPECT_TRUE(hotkeys->Items()[0].Registered);
    EXPECT_TRUE(Fake().Press("Ctrl+Alt+H"));
}

TEST_F(GlobalHotkeysTest, UnchangedHotkeyThatStillFailsDoesNotFailTheSave) {
    Fake().SetTaken("Ctrl+Alt+H", true);
    Init("Ctrl+Alt+H");
    EXPECT_FALSE(hotkeys->Reconcile());
    // The same value with its id tolerated: registration fails again, yet the save succeeds and
    // the combination stays configured.
    ASSERT_TRUE(hotkeys->Apply({{"toggle-main", "Ctrl+Alt+H"}}, {"toggle-main"}));
    EXPECT_EQ(Logged("全局快捷键重试注册仍失败，本次继续保存其余设置").size(), 1u);
    EXPECT_EQ(hotkeys->Items(), (std::vector<service::GlobalShortcutItem>{{"toggle-main", "切换主界面显示/隐藏", "Ctrl+Alt+H", false}}));

    // Clearing needs no tolerated id even though the combination is still taken, because an empty
    // entry is skipped before registration.
    ASSERT_TRUE(hotkeys->Apply({}, {}));  // cleared
    EXPECT_TRUE(hotkeys->Values().empty());
    EXPECT_TRUE(Fake().Registered().empty());
}

TEST_F(GlobalHotkeysTest, CaptureUnregistersEverythingUntilItEnds) {
    Init("Ctrl+Alt+H");
    ASSERT_TRUE(hotkeys->Reconcile());
    ASSERT_TRUE(hotkeys->SetCapture(true));
    EXPECT_TRUE(hotkeys->Capturing());
    EXPECT_TRUE(Fake().Registered().empty());
    EXPECT_FALSE(hotkeys->Items()[0].Registered);
    // Repeating the current state changes nothing and succeeds; captures are not counted, so the
    // single call below ends it.
    ASSERT_TRUE(hotkeys->SetCapture(true));
    ASSERT_TRUE(hotkeys->SetCapture(false));
    EXPECT_EQ(Fake().Registered(), (Registered{"Ctrl+Alt+H"}));
    EXPECT_TRUE(hotkeys->Items()[0].Registered);
}

TEST_F(GlobalHotkeysTest, CaptureEndsForMenuAndHotkeysEvenWhenAHotkeyCannotComeBack) {
    Init("Ctrl+Alt+H");
    ASSERT_TRUE(hotkeys->Reconcile());
    auto menu = AppMenu::New({app, sessions, cfg, log, hotkeys, nullptr});
    Login("manager");
    menu->Refresh();
    ASSERT_TRUE(SetAcceleratorCapture(*hotkeys, menu.get(), true));
    Fake().SetTaken("Ctrl+Alt+H", true);  // another program took it meanwhile

    // The hotkey failure is returned, but both the hotkeys and the menu must have left capture by
    // then.
    auto st = SetAcceleratorCapture(*hotkeys, menu.get(), false);
    ASSERT_FALSE(st);
    ASSERT_NE(st.error().As<service::GlobalShortcutError>(), nullptr);
    EXPECT_FALSE(hotkeys->Capturing());
    EXPECT_FALSE(menu->Capturing());
    // The menu's own bindings are back too, so the failed hotkey did not stop the menu from
    // leaving capture.
    EXPECT_EQ(app->Bindings().GetAll().size(), 8u);

    Fake().SetTaken("Ctrl+Alt+H", false);
    // The combination stayed configured through the failure, so a plain Reconcile picks it up once
    // it is free.
    ASSERT_TRUE(hotkeys->Reconcile());
    EXPECT_EQ(Fake().Registered(), (Registered{"Ctrl+Alt+H"}));
}

TEST_F(GlobalHotkeysTest, RegisteredOnStartAndTheBossKeyTogglesTheMainWindow) {
    cfg->Set(service::kBossKeyConfigKey, "ctrl+alt+h");
    shell::AppOptions opts;
    opts.handleSignals = false;
    // Init runs in the setup callback so that its handler is subscribed before the
    // application-started event fires.
    shell::testing::RunningApp running(opts, {}, [&](shell::App& a) {
        hotkeys->Init(a.shared_from_this(), sessions, cfg, log, [this] { ++ensured; });
    });
    ASSERT_TRUE(running.WaitStarted());
    auto& fake = running.backend().HotkeysFake();
    // Registration happens in a handler of the started event, so it may come slightly after
    // WaitStarted returns.
    ASSERT_TRUE(WaitFor([&] { return fake.Registered() == Registered{"Ctrl+Alt+H"}; }));

    shell::WindowOptions w;
    w.name = "main";
    auto main = running.app().CreateWindow(w).value();
    main.Show();
    ASSERT_TRUE(fake.Press("Ctrl+Alt+H"));
    EXPECT_TRUE(WaitFor([&] { return !main.IsVisible(); }));
    // The line is written on the app thread after the hide, so it may trail the visibility.
    EXPECT_TRUE(WaitFor([&] { return Logged("老板键：隐藏主窗口").size() == 1; }));

    ASSERT_TRUE(fake.Press("Ctrl+Alt+H"));  // logged out, hidden: nothing, not even the login window
    EXPECT_TRUE(WaitFor([&] { return Logged("老板键：未登录且主窗口不可见，无事可做").size() == 1; }));
    // Conclusive only because the log line was awaited first: it shows that the press has been
    // handled.
    EXPECT_EQ(ensured.load(), 0);

    Login("cashier");
    ASSERT_TRUE(fake.Press("Ctrl+Alt+H"));
    EXPECT_TRUE(WaitFor([&] { return ensured.load() == 1; }));
    // Needs no waiting, as this line is logged before the callback that raises the counter.
    EXPECT_EQ(Logged("老板键：唤起主窗口").size(), 1u);
}

TEST_F(GlobalHotkeysTest, SavedValuesGoToTheBossKeyAndReplaceTheMap) {
    // A leftover entry in the shared map lets the test show that a save empties the map as well as
    // writing the standalone key.
    cfg->Set(service::kGlobalShortcutConfigKey, infra::config::Config::StringMap{{"old-action", "Ctrl+O"}});
    service::WriteGlobalShortcutConfig(*cfg, {{"toggle-main", "Ctrl+Alt+K"}});
    EXPECT_EQ(cfg->GetString(service::kBossKeyConfigKey), "Ctrl+Alt+K");
    EXPECT_TRUE(cfg->GetStringMap(service::kGlobalShortcutConfigKey).empty());
    // A save that does not name the action writes an empty text, which the next start reads as no
    // hotkey.
    service::WriteGlobalShortcutConfig(*cfg, {});
    EXPECT_EQ(cfg->GetString(service::kBossKeyConfigKey), "");
}

TEST(GlobalShortcutErrorTest, TextNamesTheConflictOrTheCause) {
    service::GlobalShortcutError conflict{"toggle-main", "Ctrl+A", "other", Error::New("同一组合重复配置")};
    // A conflict id selects this wording, and the cause is left out of it; without one, the text
    // ends with the cause.
    EXPECT_EQ(conflict.Text(), "toggle-main 与 other 使用了同一个快捷键 Ctrl+A");
    service::GlobalShortcutError taken{"toggle-main", "Ctrl+A", "", Error::New("被占用")};
    EXPECT_EQ(taken.ToError().Text(), "toggle-main 注册失败（Ctrl+A）：被占用");
    EXPECT_EQ(taken.ToError().ToJson()["accelerator"], "Ctrl+A");
}

}  // namespace
}  // namespace tellam::host
