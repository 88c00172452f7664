/*
 * Exercises the desktop settings service on a temporary configuration, with a fake autostart that
 * records its calls and a window size manager on a manual flush timer. Saving the startup group
 * writes the configuration first and applies autostart afterwards, so the tests look at both the
 * reopened file and the fake's calls. Reading a layout or shortcut that cannot be used gives a
 * replacement and a warning but leaves the stored text alone.
 */
#include "service/settings/settings_desktop.h"

#include <gtest/gtest.h>

#include "host/windowsize/window_size_manager.h"
#include "host/windowsize/manual_flush_timer.h"
#include "testing/settings_fakes.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

class DesktopSettingsTest : public ::testing::Test {
protected:
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (auto& r : sink->Records()) out.push_back(r["msg"]);
        return out;
    }

    tellam::testing::TempConfig tc;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<tellam::testing::FakeAutostart> autostart = std::make_shared<tellam::testing::FakeAutostart>();
    tellam::testing::TempDir sizesDir;
    std::shared_ptr<host::windowsize::WindowSizeManager> sizes = std::make_shared<host::windowsize::WindowSizeManager>(
        log, sizesDir.path() / "windowsize.json", std::make_unique<host::windowsize::ManualFlushTimer>());
    // Comes last because it is built from the members above.
    DesktopSettingsService svc{tc.cfg, log, autostart, sizes};
};

TEST_F(DesktopSettingsTest, GroupsSavedReadBackFromTheFile) {
    ASSERT_TRUE(svc.SaveStartup({true, true}));
    ASSERT_TRUE(svc.SaveShortcut({model::CheckoutShortcut("enter")}));
    ASSERT_TRUE(svc.SaveLayout({model::UILayoutMode("mixSub")}));
    // A second service on the reopened file, so the values cannot come from anything svc still
    // holds in memory.
    DesktopSettingsService next(tc.Reopened(), log, autostart, sizes);
    EXPECT_EQ(next.GetStartup(), (StartupSettings{true, true}));
    EXPECT_EQ(next.GetShortcut(), ShortcutSettings{model::CheckoutShortcut("enter")});
    EXPECT_EQ(next.GetLayout(), LayoutSettings{model::UILayoutMode("mixSub")});
}

TEST_F(DesktopSettingsTest, MinimisingIsStoredOffWithoutAutostart) {
    // Asks for minimising without autostart; both the file and the applier get {false, false}.
    ASSERT_TRUE(svc.SaveStartup({false, true}));
    EXPECT_FALSE(tc.Reopened()->GetBool("startup.autostartMinimize"));
    EXPECT_EQ(svc.GetStartup(), (StartupSettings{false, false}));
    EXPECT_EQ(autostart->calls, (std::vector<std::pair<bool, bool>>{{false, false}}));
}

TEST_F(DesktopSettingsTest, AutostartIsAppliedOnlyAfterTheWriteAndItsErrorReturned) {
    tc.FailWrites();
    EXPECT_FALSE(svc.SaveStartup({false, false}));
    EXPECT_TRUE(autostart->calls.empty());

    // Lifts the write fault, so that this save reaches the file and fails only in the autostart
    // step.
    platform::fs::SetWriteFaultForTesting(platform::fs::WriteFault::None);
    autostart->fail = ErrAppNotReady;
    auto st = svc.SaveStartup({false, false});
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrAppNotReady));
    EXPECT_FALSE(tc.Reopened()->GetBool("startup.autostart")) << "the keys stay written";
}

TEST_F(DesktopSettingsTest, UnknownStoredValuesFallBackWithAWarningAndStayStored) {
    // The spelling is matched exactly, so the capitalised form counts as invalid. The default it
    // falls back to is ctrl+enter, which is why only the warning tells the two cases apart.
    tc.cfg->Set("shortcut.checkout", std::string("Ctrl+Enter"));
    EXPECT_EQ(svc.GetShortcut().Checkout, "ctrl+enter");
    struct Case {
        std::string stored, mode;
    };
    // The retired mixGroup turns into mixSub, an empty or unknown value into top, and mix is
    // usable as it stands.
    for (auto [stored, mode] : {Case{"mixGroup", "mixSub"}, Case{"", "top"}, Case{"side", "top"}, Case{"mix", "mix"}}) {
        tc.cfg->Set("ui.layoutMode", stored);
        EXPECT_EQ(svc.GetLayout().Mode, mode) << stored;
        EXPECT_EQ(tc.cfg->GetString("ui.layoutMode"), stored);
    }
    // The first message is the checkout warning. Record 1 therefore belongs to mixGroup and record
    // 2 to the empty value, while mix adds none.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"结账快捷键配置值非法，已按默认回退", "主窗口布局模式配置值不可用，已改写",
                                                    "主窗口布局模式配置值不可用，已改写",
                                                    "主窗口布局模式配置值不可用，已改写"}));
    EXPECT_EQ(sink->Records()[1]["reason"], "该档已下线（左侧菜单只保留一种形态）");
    EXPECT_EQ(sink->Records()[2]["reason"], "不是已知档位");
}

TEST_F(DesktopSettingsTest, ResetForgetsEveryRememberedSize) {
    // Gives the manager a size to forget; otherwise the failed lookup below would prove nothing.
    sizes->Record("settings", 1000, 800);
    ASSERT_TRUE(svc.ResetWindowSizes());
    EXPECT_FALSE(sizes->Lookup("settings"));
    EXPECT_EQ(Messages().back(), "窗口尺寸记忆已重置");
}

}  // namespace
}  // namespace tellam::service
