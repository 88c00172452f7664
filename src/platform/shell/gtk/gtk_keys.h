#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/shell/accelerator.h"

namespace tellam::platform::shell::gtk {

// The combination in GTK's accelerator syntax ("<Control><Alt>h"), as
// keybinder and gtk_accelerator_parse read it.
std::string ToGtkAccelerator(const Accelerator& acc);

// The combination a key press stands for, or nullopt for a key the shell has
// no name for (a lone modifier, say). The main key is read without the
// level shift gives it, so Ctrl+Shift+1 is "1", not "!".
std::optional<Accelerator> FromKeyEvent(const GdkEventKey* event);

}  // namespace tellam::platform::shell::gtk
