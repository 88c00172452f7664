/*
 * Reads X11 details of a GDK window, with a fallback value for null and non-X11 windows.
 */
#include "platform/shell/gtk/gtk_x11.h"

#include <gdk/gdkx.h>

namespace tellam::platform::shell::gtk {

std::uint64_t X11WindowId(GdkWindow* window) {
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return 0;
    return static_cast<std::uint64_t>(GDK_WINDOW_XID(window));
}

std::uint32_t X11ServerTime(GdkWindow* window) {
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) return GDK_CURRENT_TIME;
    // Waits for the server's answer, and hangs unless the window's event mask includes
    // GDK_PROPERTY_CHANGE_MASK.
    return gdk_x11_get_server_time(window);
}

}  // namespace tellam::platform::shell::gtk
