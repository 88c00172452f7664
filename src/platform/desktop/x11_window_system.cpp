// Xlib defines Status, Bool, True and False as macros, which would collide
// with tellam::Status; include it first and drop them once its declarations
// are read.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool
#undef True
#undef False

#include "platform/desktop/x11_window_system.h"

#include "platform/desktop/x11_error_trap.h"

#include <mutex>
#include <thread>
#include <vector>

namespace tellam::platform::desktop {
namespace {

constexpr long kSourcePager = 2;  // EWMH source indication: a pager or taskbar acting for the user

class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(std::string displayName) : displayName_(std::move(displayName)) {}

    ~X11WindowSystem() override {
        std::lock_guard lock(mu_);
        if (dpy_ == nullptr) return;
        if (helper_ != 0) XDestroyWindow(dpy_, helper_);
        XCloseDisplay(dpy_);
    }

    bool IsVisible(WindowId id) override {
        return Query(id, false, [&](Display* dpy, const XWindowAttributes& attr) {
            // An iconified window is unmapped but still counts as shown.
            return attr.map_state == IsViewable || IsIconicLocked(dpy, id);
        });
    }

    bool IsMinimised(WindowId id) override {
        return Query(id, false, [&](Display* dpy, const XWindowAttributes&) { return IsIconicLocked(dpy, id); });
    }

    Status Show(WindowId id) override {
        return Act(id, [](Display* dpy, Window w, const XWindowAttributes&) { XMapWindow(dpy, w); });
    }

    Status Restore(WindowId id) override {
        // Mapping an iconic window is how a client asks to return to the
        // normal state.
        return Act(id, [](Display* dpy, Window w, const XWindowAttributes&) { XMapRaised(dpy, w); });
    }

    Status Raise(WindowId id) override {
        return Act(id, [](Display* dpy, Window w, const XWindowAttributes&) { XRaiseWindow(dpy, w); });
    }

    Status Activate(WindowId id) override {
        return Act(id, [this](Display* dpy, Window w, const XWindowAttributes& attr) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.display = dpy;
            ev.xclient.window = w;
            ev.xclient.message_type = netActiveWindow_;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = kSourcePager;
            ev.xclient.data.l[1] = static_cast<long>(ServerTimeLocked(dpy, attr.root));
            ev.xclient.data.l[2] = 0;
            XSendEvent(dpy, attr.root, 0, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        });
    }

    WindowId ActiveWindow() override {
        std::lock_guard lock(mu_);
        Display* dpy = Connect();
        if (dpy == nullptr) return 0;
        ErrorTrap trap(dpy);
        auto v = Cardinals(dpy, DefaultRootWindow(dpy), netActiveWindow_);
        if (trap.Check() != 0 || v.empty()) return 0;
        return v[0];
    }

    bool WaitActive(WindowId id, std::chrono::milliseconds timeout) override {
        enum class Seen { Gone, Other, Active };
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Seen seen = Query(id, Seen::Gone, [&](Display* dpy, const XWindowAttributes& attr) {
                auto v = Cardinals(dpy, attr.root, netActiveWindow_);
                return !v.empty() && v[0] == id ? Seen::Active : Seen::Other;
            });
            if (seen != Seen::Other) return seen == Seen::Active;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    // Opens the connection on first use; nullptr while no display can be
    // reached (a later call tries again). Requires mu_.
    Display* Connect() {
        if (dpy_ != nullptr) return dpy_;
        dpy_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        if (dpy_ == nullptr) return nullptr;
        netActiveWindow_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", 0);
        netWmState_ = XInternAtom(dpy_, "_NET_WM_STATE", 0);
        netWmStateHidden_ = XInternAtom(dpy_, "_NET_WM_STATE_HIDDEN", 0);
        wmState_ = XInternAtom(dpy_, "WM_STATE", 0);
        timestampProp_ = XInternAtom(dpy_, "_TELLAM_TIMESTAMP", 0);
        return dpy_;
    }

    // Runs one query on an existing window under the lock with X errors
    // trapped; `fallback` when there is no display, no such window or an
    // X error.
    template <class T, class F>
    T Query(WindowId id, T fallback, F&& query) {
        std::lock_guard lock(mu_);
        Display* dpy = Connect();
        if (dpy == nullptr || id == 0) return fallback;
        ErrorTrap trap(dpy);
        XWindowAttributes attr{};
        if (XGetWindowAttributes(dpy, id, &attr) == 0 || trap.Check() != 0) return fallback;
        T result = query(dpy, attr);
        return trap.Check() == 0 ? result : fallback;
    }

    // Runs one action on an existing window and reports X errors as a
    // failure. The window is looked up first, because some requests (a
    // client message to the root) do not fail for a window that is gone.
    template <class F>
    Status Act(WindowId id, F&& action) {
        std::lock_guard lock(mu_);
        Display* dpy = Connect();
        if (dpy == nullptr) return Fail(ErrNoDisplay);
        if (id == 0) return Fail(ErrNoSuchWindow);
        ErrorTrap trap(dpy);
        XWindowAttributes attr{};
        if (XGetWindowAttributes(dpy, id, &attr) == 0 || trap.Check() != 0) return Fail(ErrNoSuchWindow);
        action(dpy, static_cast<Window>(id), attr);
        if (int code = trap.Check(); code != 0) {
            if (code == BadWindow) return Fail(ErrNoSuchWindow);
            char text[256] = {};
            XGetErrorText(dpy, code, text, sizeof text);
            return Fail(Error::New(std::string("窗口操作失败: ") + text));
        }
        XFlush(dpy);
        return Ok();
    }

    // The 32-bit values of a property of format 32, empty when it is absent.
    std::vector<unsigned long> Cardinals(Display* dpy, Window w, Atom prop) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(dpy, w, prop, 0, 1024, 0, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32) {
            // Xlib hands format-32 data out as an array of long.
            auto* values = reinterpret_cast<unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data != nullptr) XFree(data);
        return out;
    }

    bool IsIconicLocked(Display* dpy, Window w) {
        auto state = Cardinals(dpy, w, wmState_);
        if (!state.empty() && state[0] == IconicState) return true;
        for (unsigned long a : Cardinals(dpy, w, netWmState_)) {
            if (a == netWmStateHidden_) return true;
        }
        return false;
    }

    // The server's current time, which window managers weigh against the
    // last user action when they decide whether to honour an activation.
    // An empty append to a property of an unmapped window of our own makes
    // the server report its time in the PropertyNotify event.
    Time ServerTimeLocked(Display* dpy, Window root) {
        if (helper_ == 0) {
            helper_ = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
            XSelectInput(dpy, helper_, PropertyChangeMask);
        }
        XChangeProperty(dpy, helper_, timestampProp_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent ev{};
        XWindowEvent(dpy, helper_, PropertyChangeMask, &ev);
        return ev.xproperty.time;
    }

    const std::string displayName_;
    std::mutex mu_;
    Display* dpy_ = nullptr;
    Window helper_ = 0;
    Atom netActiveWindow_ = 0;
    Atom netWmState_ = 0;
    Atom netWmStateHidden_ = 0;
    Atom wmState_ = 0;
    Atom timestampProp_ = 0;
};

}  // namespace

std::unique_ptr<WindowSystem> NewX11WindowSystem(std::string displayName) {
    return std::make_unique<X11WindowSystem>(std::move(displayName));
}

}  // namespace tellam::platform::desktop
