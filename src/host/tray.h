#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "infra/logger/logger.h"
#include "host/hotkeys.h"
#include "platform/shell/app.h"

namespace tellam::host {

inline constexpr std::string_view kTrayTooltip = "禾岚会员管理系统";
inline constexpr std::string_view kHiddenArg = "--hidden";

// The program's icon (600 x 600 PNG), compiled into the program.
std::string_view AppIconPng();

// The tray icon with its menu ("显示主界面", the three pages, "退出系统"),
// and the main window's close button turned into hiding it, so that the
// program keeps running in the background. Where no tray host shows the icon
// (stock GNOME has none), a hidden window could not be called back, so
// closing minimises it instead. Call after the main window exists.
//
// The indicator opens its menu on a click; its middle click runs the first
// item, "显示主界面", so both lead to `ensure_main_ui`.
void BuildSystemTray(const std::shared_ptr<platform::shell::App>& app, std::shared_ptr<infra::logger::Logger> log,
                     EnsureMainUI ensure_main_ui);

// Whether the command line (after the program path) holds "--hidden" as a
// whole argument.
bool HasHiddenArg(const std::vector<std::string>& args);

// Whether a start with "--hidden" may really stay in the tray: only when a
// tray host shows the icon, waiting up to `wait` for it to connect (it does so
// shortly after the run loop starts). Otherwise the program would be running
// with no way to reach it, and the window should show as in a normal start.
// Must not be called on the UI thread (there it does not wait).
bool StartHiddenInTray(platform::shell::App& app, const infra::logger::Logger& log,
                       std::chrono::milliseconds wait = std::chrono::seconds(3));

}  // namespace tellam::host
