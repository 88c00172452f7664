#pragma once

#include <gdk/gdk.h>

#include <cstdint>

namespace tellam::platform::shell::gtk {

// The few X11 facts the backend needs, kept apart because Xlib's macros
// (Status, None, Bool) clash with ordinary C++ names.
std::uint64_t X11WindowId(GdkWindow* window);  // 0 when not an X11 window
std::uint32_t X11ServerTime(GdkWindow* window);  // GDK_CURRENT_TIME when unknown

}  // namespace tellam::platform::shell::gtk
