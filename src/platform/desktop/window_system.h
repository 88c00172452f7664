#pragma once

#include <chrono>
#include <cstdint>

#include "base/error.h"

namespace tellam::platform::desktop {

// A native top-level window: on X11 the client window's XID (what GDK reports
// for a toplevel). 0 means no window.
using WindowId = std::uint64_t;

// The window-system calls needed to bring a window to the front. Every call
// is safe on a window that no longer exists: queries answer false or 0 and
// actions fail with ErrNoSuchWindow instead of bringing the program down.
// Implementations are safe to use from several threads at once.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Whether the window is shown, counting a minimised window as shown.
    virtual bool IsVisible(WindowId id) = 0;
    // Whether the window is minimised (iconic).
    virtual bool IsMinimised(WindowId id) = 0;

    // Shows a hidden window.
    [[nodiscard]] virtual Status Show(WindowId id) = 0;
    // Brings a minimised window back to its normal state.
    [[nodiscard]] virtual Status Restore(WindowId id) = 0;
    // Puts the window on top of its siblings.
    [[nodiscard]] virtual Status Raise(WindowId id) = 0;
    // Asks the window manager to make the window the active one with the
    // keyboard focus. The answer is asynchronous; see WaitActive.
    [[nodiscard]] virtual Status Activate(WindowId id) = 0;

    // The window that has the keyboard focus now, or 0.
    virtual WindowId ActiveWindow() = 0;
    // Whether `id` is, or within `timeout` becomes, the active window. Gives
    // up at once when the window does not exist.
    virtual bool WaitActive(WindowId id, std::chrono::milliseconds timeout) = 0;
};

// The failure of an action on a window that does not exist (any more).
inline const Error ErrNoSuchWindow = Error::New("窗口不存在或已关闭");

// The failure of every action when no display can be reached.
inline const Error ErrNoDisplay = Error::New("无法连接到图形显示服务");

}  // namespace tellam::platform::desktop
