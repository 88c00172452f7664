#pragma once

#include <functional>
#include <memory>

#include "infra/ui/hotkeys.h"
#include "infra/ui/menu.h"
#include "platform/shell/app.h"
#include "service/settings_appliers.h"

// The desktop host's own parts behind the settings appliers. The window
// shell application and the menu exist only after start-up has made them,
// so the appliers reach them through functions that answer null before that.
namespace tellam::service {

using AppSource = std::function<std::shared_ptr<platform::shell::App>()>;
using MenuSource = std::function<std::shared_ptr<infra::ui::AppMenu>()>;

std::shared_ptr<AutostartApplier> NewAutostartApplier(AppSource app);
std::shared_ptr<HotkeyApplier> NewHotkeyApplier(std::shared_ptr<infra::ui::GlobalHotkeys> hotkeys);
std::shared_ptr<MenuShortcutApplier> NewMenuShortcutApplier(MenuSource menu,
                                                            std::shared_ptr<infra::ui::GlobalHotkeys> hotkeys);

}  // namespace tellam::service
