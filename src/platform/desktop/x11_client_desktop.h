#pragma once

#include <memory>
#include <string>

#include "platform/desktop/client_desktop.h"

namespace tellam::platform::desktop {

// Other programs' windows on an X11 display, and key events through the XTest
// extension. One connection of its own is opened on first use and shared by
// every call under a lock; windows that vanish while they are read are left
// out. `displayName` empty means $DISPLAY. Processes come from /proc.
std::shared_ptr<ClientDesktop> NewX11ClientDesktop(std::string displayName = {});

// The CLIPBOARD selection of an X11 display, served by a thread of its own on
// a connection of its own, which starts with the first text set.
std::shared_ptr<Clipboard> NewX11Clipboard(std::string displayName = {});

}  // namespace tellam::platform::desktop
