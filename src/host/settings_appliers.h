#pragma once

#include <functional>
#include <memory>

#include "host/hotkeys.h"
#include "host/menu.h"
#include "platform/shell/app.h"
#include "service/settings/settings_appliers.h"

// The desktop host's own parts behind the settings appliers. The window
// shell application and the menu exist only after start-up has made them,
// so the appliers reach them through functions that answer null before that.
namespace tellam::host {

using AppSource = std::function<std::shared_ptr<platform::shell::App>()>;
using MenuSource = std::function<std::shared_ptr<host::AppMenu>()>;

std::shared_ptr<service::AutostartApplier> NewAutostartApplier(AppSource app);
std::shared_ptr<service::HotkeyApplier> NewHotkeyApplier(std::shared_ptr<host::GlobalHotkeys> hotkeys);
std::shared_ptr<service::MenuShortcutApplier> NewMenuShortcutApplier(MenuSource menu,
                                                            std::shared_ptr<host::GlobalHotkeys> hotkeys);

}  // namespace tellam::host
