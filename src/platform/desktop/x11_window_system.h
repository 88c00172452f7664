#pragma once

#include <memory>
#include <string>

#include "platform/desktop/window_system.h"

namespace tellam::platform::desktop {

// The window system of an X11 display, talking to the window manager through
// the EWMH conventions. One connection of its own is opened on first use and
// shared by every call under a lock. `displayName` empty means $DISPLAY.
std::unique_ptr<WindowSystem> NewX11WindowSystem(std::string displayName = {});

}  // namespace tellam::platform::desktop
