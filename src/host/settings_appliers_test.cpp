/*
 * Checks the appliers as they stand before start-up, with sources that answer null and hotkeys not
 * yet bound, and then the configuration key under which a hotkey is stored.
 */
#include "host/settings_appliers.h"

#include <gtest/gtest.h>

#include "testing/temp_config.h"

namespace tellam::host {
namespace {

// Before start-up has made the application, the menu and the hotkeys'
// binding, every applier answers "应用尚未就绪" and changes nothing.
TEST(SettingsUiAppliers, AnswerNotReadyBeforeTheDesktopExists) {
    auto hotkeys = host::GlobalHotkeys::New();
    auto autostart = NewAutostartApplier([] { return std::shared_ptr<platform::shell::App>(); });
    auto keys = NewHotkeyApplier(hotkeys);
    auto menu = NewMenuShortcutApplier([] { return std::shared_ptr<host::AppMenu>(); }, hotkeys);

    EXPECT_TRUE(autostart->ApplyAutostart(true, true).error().Is(service::ErrAppNotReady));
    EXPECT_TRUE(keys->Apply({{"toggle-main", "F9"}}, {}).error().Is(service::ErrAppNotReady));
    EXPECT_TRUE(keys->Items().empty());
    EXPECT_TRUE(menu->CurrentActions().error().Is(service::ErrAppNotReady));
    EXPECT_TRUE(menu->SetAcceleratorCapture(true).error().Is(service::ErrAppNotReady));
    menu->ReloadShortcuts();  // nothing to rebuild
    // The table and the normalizing do not depend on the desktop, so they already answer in full:
    // spaces go, modifiers are reordered and capitalised.
    EXPECT_EQ(menu->ActionTable().size(), service::kMenuShortcutActions.size());
    EXPECT_EQ(keys->NormalizeAccelerator("shift + ctrl + a"), "Ctrl+Shift+A");
}

TEST(SettingsUiAppliers, HotkeysAreWrittenAsTheRegistryStoresThem) {
    tellam::testing::TempConfig tc;
    NewHotkeyApplier(host::GlobalHotkeys::New())->WriteConfig(*tc.cfg, {{"toggle-main", "Ctrl+Alt+H"}});
    // The stored key differs from the action's name: toggle-main is kept under shortcut.boss, so
    // existing configurations depend on this mapping.
    EXPECT_EQ(tc.cfg->GetString("shortcut.boss"), "Ctrl+Alt+H");
}

}  // namespace
}  // namespace tellam::host
