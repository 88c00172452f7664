#pragma once

#include <memory>
#include <mutex>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "service/settings/settings_appliers.h"
#include "service/settings/settings_records.h"

namespace tellam::service {

// The global hotkeys and the menu shortcuts of the settings screen. Both
// saves check every submitted combination before anything changes, and both
// put the previous values back when "config.yaml" cannot be written. Saves
// are serialised, so a rollback never undoes another window's save.
class ShortcutSettingsService {
public:
    ShortcutSettingsService(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                            std::shared_ptr<HotkeyApplier> hotkeys, std::shared_ptr<MenuShortcutApplier> menu);

    GlobalShortcutSettings GetGlobal() const;
    // Registers first (a combination the system refuses fails the save with
    // nothing written), then writes; a failed write unregisters the new
    // combinations and registers the previous ones again.
    [[nodiscard]] Status SaveGlobal(const GlobalShortcutSaveRequest& req);

    // While on, no global hotkey and no menu accelerator is active.
    [[nodiscard]] Status SetCapture(bool on);

    [[nodiscard]] Result<MenuShortcutSettings> GetMenu() const;
    [[nodiscard]] Status SaveMenu(const MenuShortcutSaveRequest& req);

private:
    void logCrossKindShortcutConflicts(const std::vector<MenuShortcutSaveItem>& items) const;

    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<HotkeyApplier> hotkeys_;
    std::shared_ptr<MenuShortcutApplier> menu_;
    std::mutex save_mu_;
};

}  // namespace tellam::service
