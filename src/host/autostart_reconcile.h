#pragma once

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "platform/autostart/autostart.h"
#include "platform/shell/app.h"

namespace tellam::host {

inline constexpr std::string_view kAutostartConfigKey = infra::config::keys::StartupAutostart.path;
inline constexpr std::string_view kAutostartMinimizeConfigKey = infra::config::keys::StartupAutostartMinimize.path;

// Writes the current user's autostart entry (starting with "--hidden" when
// `minimised`), or removes it when `autostart` is off. The settings screen
// calls it after saving the two settings.
[[nodiscard]] Status ApplyAutostart(platform::shell::App& app, bool autostart, bool minimised);
[[nodiscard]] Status ApplyAutostart(platform::autostart::Autostart& entry, bool autostart, bool minimised);

// Start-up: brings the entry in line with "startup.autostart" and
// "startup.autostartMinimize" (minimised counts only with autostart on).
// A system without autostart is quietly left alone; any other failure is
// logged. Never fails start-up.
void ReconcileAutostart(platform::shell::App& app, const infra::config::Config& cfg, const infra::logger::Logger& log);
void ReconcileAutostart(platform::autostart::Autostart& entry, const infra::config::Config& cfg, const infra::logger::Logger& log);

}  // namespace tellam::host
