#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "service/bill/pos_layout.h"
#include "service/desktop/global_shortcuts.h"
#include "service/desktop/menu_shortcuts.h"
#include "service/desktop/not_ready.h"
#include "service/settings/settings_records.h"
#include "service/wechat/wechat_auto_pos_applier.h"

// What a settings save changes at once in the parts of the program that are
// running: one small interface per target. The desktop host, the updater,
// the reminder task and the WeChat link implement them; a save calls them
// only after "config.yaml" was written.
namespace tellam::service {

// Action id → accelerator, as the hotkeys and the menu keep them.
using AcceleratorMap = ShortcutMap;

// Autostart entry of the current user (start with the system, hidden or not).
class AutostartApplier {
public:
    virtual ~AutostartApplier() = default;
    // Writes or removes the entry; "应用尚未就绪" while the window shell
    // application does not exist.
    [[nodiscard]] virtual Status ApplyAutostart(bool autostart, bool minimized) = 0;
};

// The global hotkey registry of the desktop host.
class HotkeyApplier {
public:
    virtual ~HotkeyApplier() = default;
    // The canonical form of a key combination ("Ctrl+Shift+A"; the empty
    // text for none), or nullopt when it is not a usable combination.
    virtual std::optional<std::string> NormalizeAccelerator(std::string_view text) const = 0;
    // The visible hotkey actions with their configured accelerator and
    // whether it is registered now, in table order.
    virtual std::vector<GlobalShortcutItem> Items() const = 0;
    // Action id → configured accelerator, only the set ones.
    virtual AcceleratorMap Values() const = 0;
    // Registers the new values, ending capture mode. Actions in `tolerated`
    // may fail to register again without failing the call. On failure the
    // previous registrations are back; a registration failure carries an
    // GlobalShortcutError payload, anything else ("应用尚未就绪")
    // does not.
    [[nodiscard]] virtual Status Apply(const AcceleratorMap& values,
                                       const std::set<std::string, std::less<>>& tolerated) = 0;
    // Puts the values into the configuration in memory; the caller writes the file.
    virtual void WriteConfig(infra::config::Config& cfg, const AcceleratorMap& values) = 0;
};

// The application menu's shortcuts, and the capture switch that silences
// hotkeys and menu accelerators together while a combination is recorded.
class MenuShortcutApplier {
public:
    virtual ~MenuShortcutApplier() = default;
    // The rows visible to the current account, in table order; "应用尚未就绪"
    // before the menu exists.
    [[nodiscard]] virtual Result<std::vector<MenuShortcutAction>> CurrentActions() const = 0;
    // The stored overrides, normalised; "应用尚未就绪" before the menu exists.
    [[nodiscard]] virtual Result<AcceleratorMap> CurrentOverrides() const = 0;
    // The whole action table.
    virtual std::vector<MenuShortcutAction> ActionTable() const = 0;
    // Merges a save into the stored overrides; no side effects.
    virtual MenuShortcutMerge Merge(const AcceleratorMap& stored,
                                               const std::vector<MenuShortcutValue>& items,
                                               const std::vector<MenuShortcutAction>& visible,
                                               const std::vector<MenuShortcutAction>& table) const = 0;
    // Capture mode of the hotkeys and the menu accelerators together.
    [[nodiscard]] virtual Status SetAcceleratorCapture(bool on) = 0;
    // Rebuilds the menu with the saved accelerators; nothing without a menu.
    virtual void ReloadShortcuts() = 0;
};

// The window sizes the desktop host remembers across runs.
class RememberedWindowSizes {
public:
    virtual ~RememberedWindowSizes() = default;
    // Forgets every remembered size.
    [[nodiscard]] virtual Status Reset() = 0;
};

// The updater's automatic checks: on starts them, off stops them. Never fails.
class UpdaterScheduler {
public:
    virtual ~UpdaterScheduler() = default;
    virtual void ApplySchedule(bool autoCheck) = 0;
};

// The reminder task: wakes it for a scan at once. Never waits.
class ReminderWaker {
public:
    virtual ~ReminderWaker() = default;
    virtual void ScanNow() = 0;
};

class PosLayoutResolver {
public:
    virtual ~PosLayoutResolver() = default;
    virtual PosLayouts Resolve(const infra::config::Config& cfg) const = 0;
};

// The till's own rule (resolvePosLayouts), so that the settings screen and
// the till windows never disagree about the layout.
class StandardPosLayoutResolver final : public PosLayoutResolver {
public:
    PosLayouts Resolve(const infra::config::Config& cfg) const override;
};

}  // namespace tellam::service
