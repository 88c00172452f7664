/*
 * Drives the shortcut settings service with fake hotkey and menu appliers and a temporary
 * configuration file. After a save the tests compare the returned field errors with what reached
 * the appliers, what the file holds and what was logged. The global cases go from the submitted
 * text through registration and writing to the rollback; the menu cases go from the submitted
 * items through writing to the end of capture and the rebuild. State is prepared by setting the
 * fakes' fields or the configuration before the service is called.
 */
#include "service/settings/settings_shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/validation_error.h"
#include "testing/field_errors.h"
#include "testing/log_records.h"
#include "testing/settings_fakes.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

using testing::FieldErrors;

using base::FieldError;

// Members are built in the order they are declared and the later ones take the earlier: the logger
// needs the sink, the fake menu needs tc.cfg, and svc needs nearly all of them. Moving svc up
// would pass it members that are not built yet.
class ShortcutSettingsTest : public ::testing::Test {
protected:
    std::vector<nlohmann::ordered_json> Warnings() const { return testing::Warnings(*sink); }

    testing::TempConfig tc;
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> log = std::make_shared<infra::logger::Logger>(sink);
    std::shared_ptr<testing::FakeHotkeys> hotkeys = std::make_shared<testing::FakeHotkeys>();
    std::shared_ptr<testing::FakeMenu> menu = std::make_shared<testing::FakeMenu>(tc.cfg);
    ShortcutSettingsService svc{tc.cfg, log, hotkeys, menu};
};

TEST_F(ShortcutSettingsTest, HotkeyIsRegisteredThenWritten) {
    // The padded lower-case text comes out as "Ctrl+Alt+H" in both the applier and the file. The
    // unknown action is dropped and does not fail the save.
    ASSERT_TRUE(svc.SaveGlobal({{{"toggle-main", " ctrl + alt + h "}, {"no-such-action", "F5"}}}));
    EXPECT_EQ(hotkeys->applied.back(), (AcceleratorMap{{"toggle-main", "Ctrl+Alt+H"}}));
    EXPECT_EQ(tc.Reopened()->GetString("shortcut.boss"), "Ctrl+Alt+H");
    EXPECT_EQ(svc.GetGlobal().Items, (std::vector<GlobalShortcutItem>{
                                         {"toggle-main", "切换主界面显示/隐藏", "Ctrl+Alt+H", true}}));

    // Clearing hands the applier a map without the action, not one with an empty value, while the
    // file holds an empty string.
    ASSERT_TRUE(svc.SaveGlobal({{{"toggle-main", ""}}})) << "clearing";
    EXPECT_EQ(hotkeys->applied.back(), AcceleratorMap{});
    EXPECT_EQ(tc.Reopened()->GetString("shortcut.boss"), "");
}

TEST_F(ShortcutSettingsTest, BadOrRepeatedCombinationsNameEveryActionAndChangeNothing) {
    hotkeys->actions.push_back({"open-pos", "打开收银台"});
    const std::string before = tc.FileText();
    // The two texts differ only in case, so the clash shows up once both are normalised to
    // "Ctrl+F2". Both actions get an error, not just the second.
    auto st = svc.SaveGlobal({{{"toggle-main", "Ctrl+F2"}, {"open-pos", "ctrl+f2"}}});
    EXPECT_EQ(FieldErrors(st), (std::vector<FieldError>{
                                   {"items.open-pos", "Ctrl+F2 已经用在别的全局快捷键上了，请换一个组合。"},
                                   {"items.toggle-main", "Ctrl+F2 已经用在别的全局快捷键上了，请换一个组合。"}}));
    EXPECT_EQ(FieldErrors(svc.SaveGlobal({{{"toggle-main", "Q"}}})),
              (std::vector<FieldError>{{"items.toggle-main",
                                        "这个组合用不了，请换一个：要和 Ctrl / Alt / Shift 一起按，或改用 F 功能键。"}}));
    // An empty list shows that the refusal came before any registration; registering and rolling
    // back would have left two entries here.
    EXPECT_TRUE(hotkeys->applied.empty());
    EXPECT_EQ(tc.FileText(), before);
}

TEST_F(ShortcutSettingsTest, RefusedRegistrationKeepsThePreviousHotkeyAndWritesNothing) {
    hotkeys->values = {{"toggle-main", "Ctrl+Alt+H"}};
    hotkeys->refused = {"Ctrl+Alt+J"};
    const std::string before = tc.FileText();
    EXPECT_EQ(FieldErrors(svc.SaveGlobal({{{"toggle-main", "ctrl+alt+j"}}})),
              (std::vector<FieldError>{
                  {"items.toggle-main", "Ctrl+Alt+J 用不了：多半是被电脑上别的软件占着，请换一个组合。"}}));
    EXPECT_EQ(hotkeys->values, (AcceleratorMap{{"toggle-main", "Ctrl+Alt+H"}}));
    EXPECT_EQ(tc.FileText(), before);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0]["msg"], "全局快捷键注册失败，本次未保存");
    EXPECT_EQ(Warnings()[0]["accelerator"], "Ctrl+Alt+J");

    // The same refusal now names another action of this program as the holder, so the message
    // changes to the one used for repeated combinations.
    hotkeys->conflictWith = "open-pos";
    EXPECT_EQ(FieldErrors(svc.SaveGlobal({{{"toggle-main", "ctrl+alt+j"}}}))[0].Message,
              "Ctrl+Alt+J 已经用在别的全局快捷键上了，请换一个组合。");

    // A failure that is not about one combination keeps its identity, so the caller can still test
    // for ErrAppNotReady.
    hotkeys->failPlain = ErrAppNotReady;
    auto st = svc.SaveGlobal({{{"toggle-main", "F9"}}});
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Is(ErrAppNotReady));
}

TEST_F(ShortcutSettingsTest, UnchangedHotkeyMayFailToRegisterAgain) {
    hotkeys->values = {{"toggle-main", "Ctrl+Alt+H"}};
    // The refused combination is the one already in use, so the save passes; the test above shows
    // that a new combination refused in the same way fails it.
    hotkeys->refused = {"Ctrl+Alt+H"};
    EXPECT_TRUE(svc.SaveGlobal({{{"toggle-main", "Ctrl+Alt+H"}}}));
}

TEST_F(ShortcutSettingsTest, FailedWriteRollsTheHotkeysBack) {
    hotkeys->values = {{"toggle-main", "Ctrl+Alt+H"}};
    // The old value goes into the configuration as well as the fake, because the rollback has to
    // restore both and each is checked below.
    tc.cfg->Set("shortcut.boss", std::string("Ctrl+Alt+H"));
    tc.FailWrites();
    EXPECT_FALSE(svc.SaveGlobal({{{"toggle-main", "F9"}}}));
    // Two calls are expected: the new combination first, then the previous one once the write has
    // failed.
    ASSERT_EQ(hotkeys->applied.size(), 2u);
    EXPECT_EQ(hotkeys->applied[0], (AcceleratorMap{{"toggle-main", "F9"}}));
    EXPECT_EQ(hotkeys->applied[1], (AcceleratorMap{{"toggle-main", "Ctrl+Alt+H"}}));
    EXPECT_EQ(hotkeys->values, (AcceleratorMap{{"toggle-main", "Ctrl+Alt+H"}}));
    EXPECT_EQ(tc.cfg->GetString("shortcut.boss"), "Ctrl+Alt+H");
}

TEST_F(ShortcutSettingsTest, MenuSettingsShowOverridesEvenEmptyOnes) {
    // An empty override differs from a missing one: "nav-dashboard" shows no shortcut beside its
    // default "Ctrl+1", while "nav-members" has no override and shows its default "Ctrl+2".
    tc.cfg->Set("shortcut.menu", infra::config::Config::StringMap{{"nav-dashboard", ""}});
    auto got = svc.GetMenu();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Items.size(), 29u);
    // The result of the search is dereferenced directly, so ask only for ids that are in the list.
    auto item = [&](std::string_view id) {
        return *std::find_if(got->Items.begin(), got->Items.end(), [&](auto& i) { return i.ID == id; });
    };
    EXPECT_EQ(got->Items[0], (MenuShortcutItem{"nav-dashboard", "system", "系统", "工作台", "", "Ctrl+1"}));
    EXPECT_EQ(item("nav-members").Accelerator, "Ctrl+2");
    EXPECT_EQ(item("open-times-card").Label, "计次卡 · 开卡");

    // A menu that is not ready is an error, not an empty list.
    menu->ready = false;
    EXPECT_FALSE(svc.GetMenu());
}

TEST_F(ShortcutSettingsTest, MenuSaveWritesEndsCaptureRebuildsAndLogsClashes) {
    hotkeys->values = {{"toggle-main", "Ctrl+Alt+H"}};
    // One item repeats the global hotkey and the other a checkout shortcut. Clashes between kinds
    // are only logged: both items are stored and the save succeeds.
    ASSERT_TRUE(svc.SaveMenu({{{"nav-dashboard", "ctrl+alt+h"}, {"open-times-card", "Ctrl+Enter"}}}));
    EXPECT_EQ(tc.Reopened()->GetStringMap("shortcut.menu"),
              (infra::config::Config::StringMap{{"nav-dashboard", "Ctrl+Alt+H"}, {"open-times-card", "Ctrl+Enter"}}));
    EXPECT_EQ(menu->captures, std::vector<bool>{false});
    EXPECT_EQ(menu->reloads, 1);
    auto w = Warnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0]["msg"], "菜单快捷键与全局快捷键相同");
    EXPECT_EQ(w[0]["globalAction"], "toggle-main");
    EXPECT_EQ(w[1]["msg"], "菜单快捷键与结账快捷键相同");
    EXPECT_EQ(w[1]["action"], "open-times-card");
}

TEST_F(ShortcutSettingsTest, MenuIssuesBecomeFieldErrorsAndNothingIsSaved) {
    const std::string before = tc.FileText();
    // "Ctrl+2" is the default of "nav-members", which is not in the request, so the clash check
    // also covers items that were not submitted.
    EXPECT_EQ(FieldErrors(svc.SaveMenu({{{"nav-nowhere", "F2"}, {"nav-dashboard", "Ctrl+2"}}})),
              (std::vector<FieldError>{{"menu.nav-nowhere", "这个菜单项不存在，请刷新后重试。"},
                                       {"menu.nav-dashboard", "和「会员管理」用了同一个快捷键（Ctrl+2），请换一个。"}}));
    EXPECT_EQ(tc.FileText(), before);
    // A refused save leaves capture as it was and does not rebuild the menu.
    EXPECT_TRUE(menu->captures.empty());
    EXPECT_EQ(menu->reloads, 0);
}

TEST_F(ShortcutSettingsTest, FailedMenuWritePutsTheStoredMapBack) {
    tc.cfg->Set("shortcut.menu", infra::config::Config::StringMap{{"nav-members", "F7"}});
    tc.FailWrites();
    EXPECT_FALSE(svc.SaveMenu({{{"nav-members", "F8"}}}));
    EXPECT_EQ(tc.cfg->GetStringMap("shortcut.menu"), (infra::config::Config::StringMap{{"nav-members", "F7"}}));
    // The rebuild follows a good write only, so the menu keeps showing what is stored.
    EXPECT_EQ(menu->reloads, 0);
}

TEST_F(ShortcutSettingsTest, CaptureEndFailureDoesNotFailTheMenuSave) {
    // Ending capture fails here after the overrides are written, so the failure becomes a warning
    // and the rebuild still runs.
    menu->failCapture = Error::New("注册失败");
    EXPECT_TRUE(svc.SaveMenu({{{"nav-members", "F8"}}}));
    EXPECT_EQ(Warnings().at(0)["msg"], "结束菜单快捷键录制态失败");
    EXPECT_EQ(menu->reloads, 1);
}

}  // namespace
}  // namespace tellam::service
