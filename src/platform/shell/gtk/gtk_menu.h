#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/shell/menu.h"

namespace tellam::platform::shell::gtk {

// Builds a GtkMenu (floating reference) from a menu; choosing an item calls
// `on_activate` with it on the UI thread. Labels use "&" for the access key
// as the program writes them ("系统(&S)"); accelerators are shown, not bound.
GtkWidget* BuildMenu(const Menu& menu, const std::function<void(const std::shared_ptr<MenuItem>&)>& on_activate);

// "系统(&S)" → "系统(_S)", with literal underscores doubled.
std::string MnemonicLabel(const std::string& label);

}  // namespace tellam::platform::shell::gtk
