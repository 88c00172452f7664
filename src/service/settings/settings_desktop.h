#pragma once

#include <memory>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "service/settings/settings_appliers.h"
#include "service/settings/settings_records.h"

namespace tellam::service {

// The desktop's own settings groups: start-up, the checkout key and the main
// window's layout, plus forgetting remembered window sizes. Every save writes
// "config.yaml" first and applies the change only when the write succeeded.
// Requests reach it already validated.
class DesktopSettingsService {
public:
    DesktopSettingsService(std::shared_ptr<infra::config::Config> cfg, std::shared_ptr<infra::logger::Logger> log,
                           std::shared_ptr<AutostartApplier> autostart,
                           std::shared_ptr<RememberedWindowSizes> sizes);

    StartupSettings GetStartup() const;
    // Minimising to the tray only applies to starting with the system, so it
    // is stored off whenever autostart is off.
    [[nodiscard]] Status SaveStartup(StartupSettings s);

    // A stored key other than "ctrl+enter" or "enter" reads as "ctrl+enter".
    ShortcutSettings GetShortcut() const;
    [[nodiscard]] Status SaveShortcut(const ShortcutSettings& s);

    // "mixGroup" reads as "mixSub", anything else unknown as "top"; the
    // stored value is left as it is.
    LayoutSettings GetLayout() const;
    [[nodiscard]] Status SaveLayout(const LayoutSettings& s);

    [[nodiscard]] Status ResetWindowSizes();

private:
    std::shared_ptr<infra::config::Config> cfg_;
    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<AutostartApplier> autostart_;
    std::shared_ptr<RememberedWindowSizes> sizes_;
};

}  // namespace tellam::service
