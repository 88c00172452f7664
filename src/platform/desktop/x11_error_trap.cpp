/*
 * Records X errors of one connection for as long as an ErrorTrap lives. The constructor swaps in
 * TrapHandler, which stores errors of that display in g_trapCode and forwards others to the
 * previous handler. Check reads the stored code, and the destructor restores the previous handler.
 */
#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef True
#undef False

#include "platform/desktop/x11_error_trap.h"

#include <atomic>

namespace tellam::platform::desktop {
namespace {

std::mutex g_trapMu;
std::atomic<Display*> g_trapDisplay{nullptr};
std::atomic<XErrorHandler> g_prevHandler{nullptr};
std::atomic<int> g_trapCode{0};

int TrapHandler(Display* dpy, XErrorEvent* ev) {
    if (dpy == g_trapDisplay.load()) {
        int expected = 0;
        // Only the first error is kept: after 3, a later 5 leaves 3 in place.
        g_trapCode.compare_exchange_strong(expected, ev->error_code);
        return 0;
    }
    XErrorHandler prev = g_prevHandler.load();
    return prev != nullptr ? prev(dpy, ev) : 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* dpy) : lock_(g_trapMu), dpy_(dpy) {
    // Flushes out errors of earlier requests, so they go to the old handler and not to this trap.
    XSync(dpy_, 0);
    g_trapCode.store(0);
    g_trapDisplay.store(dpy_);
    g_prevHandler.store(XSetErrorHandler(TrapHandler));
}

ErrorTrap::~ErrorTrap() {
    // Late errors must arrive while TrapHandler is still installed.
    XSync(dpy_, 0);
    XSetErrorHandler(g_prevHandler.load());
    g_trapDisplay.store(nullptr);
}

int ErrorTrap::Check() {
    XSync(dpy_, 0);
    return g_trapCode.load();
}

}  // namespace tellam::platform::desktop
