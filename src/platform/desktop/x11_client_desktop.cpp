// Xlib first, its macros dropped (see x11_window_system.cpp).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status
#undef Bool
#undef True
#undef False

#include "platform/desktop/x11_client_desktop.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "platform/desktop/x11_error_trap.h"

namespace tellam::platform::desktop {
namespace {

// Lists other programs' windows and sends key events over one lazily opened connection. Calls that
// touch X take mu_ and then go through Connect, which also interns the atoms the property readers
// need. TopLevelWindows collects window ids and hands each to Read, which merges attributes,
// properties and names into one record. mu_ is taken before an ErrorTrap, whose process-wide mutex
// is not recursive, so traps must not nest: Longs, Utf8Property, LegacyName and Iconic set none
// and rely on their caller's.
class X11ClientDesktop final : public ClientDesktop {
public:
    explicit X11ClientDesktop(std::string displayName) : displayName_(std::move(displayName)) {}
    ~X11ClientDesktop() override {
        if (dpy_ != nullptr) XCloseDisplay(dpy_);
    }

    // Uses neither the connection nor mu_, so it does not wait for a window scan in progress.
    Result<std::vector<ProcessEntry>> Processes() override { return ReadProcesses(); }

    Result<std::vector<TopLevelWindow>> TopLevelWindows(const std::vector<std::uint32_t>& withdrawnOf) override {
        std::lock_guard lock(mu_);
        Display* dpy = Connect();
        if (dpy == nullptr) return Fail(ErrNoDisplay);
        const Window root = DefaultRootWindow(dpy);
        std::vector<Window> order;
        {
            // This scope has to close before RootChildrenTopFirst sets its own trap; holding both
            // would lock the trap mutex twice on one thread.
            ErrorTrap trap(dpy);
            order = Windows(dpy, root, netClientListStacking_);
            if (trap.Check() != 0) order.clear();
        }
        // _NET_CLIENT_LIST_STACKING runs bottom to top.
        std::reverse(order.begin(), order.end());
        // An empty list, whether the property is absent, unreadable or has no entries, counts as
        // no window manager, and the root's children are used instead.
        const bool haveWindowManager = !order.empty();
        std::vector<Window> children = RootChildrenTopFirst(dpy, root);
        if (!haveWindowManager) order = children;
        std::vector<TopLevelWindow> out;
        std::set<Window> seen;
        for (Window w : order) {
            auto rec = Read(dpy, w, haveWindowManager);
            // Recorded even when Read returned nothing, so the second pass does not try the same
            // window again.
            seen.insert(w);
            if (rec) out.push_back(std::move(*rec));
        }
        // Withdrawn windows drop off the window manager's list, so they are looked up among the
        // root's children. Without such a list, order already holds all those children and a
        // second pass would add nothing.
        if (haveWindowManager && !withdrawnOf.empty()) {
            const std::set<std::uint32_t> pids(withdrawnOf.begin(), withdrawnOf.end());
            for (Window w : children) {
                if (seen.count(w) != 0) continue;
                auto rec = Read(dpy, w, false);
                // With withdrawnOf {42}, an unmapped, non-iconic ordinary window of pid 42 is
                // added; a window of pid 7, a mapped one or an override-redirect popup is skipped.
                if (!rec || rec->visible || !rec->managed || pids.count(rec->pid) == 0) continue;
                out.push_back(std::move(*rec));
            }
        }
        return out;
    }

    Status SendKey(Key key, bool down) override {
        std::lock_guard lock(mu_);
        Display* dpy = Connect();
        if (dpy == nullptr) return Fail(ErrNoDisplay);
        KeySym sym = XK_Control_L;
        switch (key) {
            case Key::Control: sym = XK_Control_L; break;
            case Key::Alt: sym = XK_Alt_L; break;
            case Key::V: sym = XK_v; break;
            case Key::W: sym = XK_w; break;
        }
        KeyCode code = XKeysymToKeycode(dpy, sym);
        // Keycode 0 means no key of the current keyboard mapping yields the symbol, so there is
        // nothing to press.
        if (code == 0) return Fail(ErrKeyEventRefused);
        ErrorTrap trap(dpy);
        // Sends one half of a keystroke: the caller has to pair each press with a release, or the
        // key stays down on the server.
        int sent = XTestFakeKeyEvent(dpy, code, down ? 1 : 0, CurrentTime);
        if (sent == 0 || trap.Check() != 0) return Fail(ErrKeyEventRefused);
        XFlush(dpy);
        return Ok();
    }

private:
    // Requires mu_; nullptr while no display can be reached.
    Display* Connect() {
        if (dpy_ != nullptr) return dpy_;
        dpy_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
        // dpy_ stays null after a failed open, so the next call tries again.
        if (dpy_ == nullptr) return nullptr;
        // The last argument 0 creates a missing atom instead of returning 0, so the names resolve
        // even before any window manager has used them.
        netClientListStacking_ = XInternAtom(dpy_, "_NET_CLIENT_LIST_STACKING", 0);
        netWmPid_ = XInternAtom(dpy_, "_NET_WM_PID", 0);
        netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", 0);
        utf8String_ = XInternAtom(dpy_, "UTF8_STRING", 0);
        netWmState_ = XInternAtom(dpy_, "_NET_WM_STATE", 0);
        netWmStateHidden_ = XInternAtom(dpy_, "_NET_WM_STATE_HIDDEN", 0);
        wmState_ = XInternAtom(dpy_, "WM_STATE", 0);
        return dpy_;
    }

    // The values of a format-32 property (Xlib hands them out as longs).
    static std::vector<unsigned long> Longs(Display* dpy, Window w, Atom prop) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        // Reads at most 4096 values from the start of the property. An absent property still
        // returns Success, but with format 0, so the format test is what turns it into an empty
        // result.
        if (XGetWindowProperty(dpy, w, prop, 0, 4096, 0, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32) {
            auto* v = reinterpret_cast<unsigned long*>(data);
            out.assign(v, v + count);
        }
        // Xlib may allocate a buffer even when the format does not match, so it is freed outside
        // the branch above.
        if (data != nullptr) XFree(data);
        return out;
    }

    static std::vector<Window> Windows(Display* dpy, Window w, Atom prop) {
        auto v = Longs(dpy, w, prop);
        return {v.begin(), v.end()};
    }

    static std::vector<Window> RootChildrenTopFirst(Display* dpy, Window root) {
        ErrorTrap trap(dpy);
        Window rootRet = 0, parent = 0;
        Window* kids = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(dpy, root, &rootRet, &parent, &kids, &n) != 0 && kids != nullptr) {
            out.assign(kids, kids + n);  // bottom to top
            std::reverse(out.begin(), out.end());
        }
        if (kids != nullptr) XFree(kids);
        // Check waits for outstanding replies, so an error during the query discards the list.
        if (trap.Check() != 0) out.clear();
        return out;
    }

    std::string Utf8Property(Display* dpy, Window w, Atom prop) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string out;
        // The length counts 32-bit units, so up to 16384 bytes of text are read. If the property
        // has another type, the result stays empty and Read falls back to LegacyName.
        if (XGetWindowProperty(dpy, w, prop, 0, 4096, 0, utf8String_, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr && format == 8 && type == utf8String_) {
            out.assign(reinterpret_cast<char*>(data), count);
        }
        if (data != nullptr) XFree(data);
        return out;
    }

    std::string LegacyName(Display* dpy, Window w) {
        XTextProperty prop{};
        std::string out;
        if (XGetWMName(dpy, w, &prop) == 0 || prop.value == nullptr) return out;
        char** list = nullptr;
        int n = 0;
        // WM_NAME may be in an older encoding and is converted to UTF-8 here. A positive result
        // only counts characters that could not be converted, so the text is still used; a
        // negative one is a failure.
        if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &n) >= 0 && list != nullptr && n > 0) out = list[0];
        if (list != nullptr) XFreeStringList(list);
        XFree(prop.value);
        return out;
    }

    bool Iconic(Display* dpy, Window w) {
        auto state = Longs(dpy, w, wmState_);
        // The first value of WM_STATE is the state itself, so {3, 0} is iconic because IconicState
        // is 3. The _NET_WM_STATE list is consulted when this does not settle it.
        if (!state.empty() && state[0] == IconicState) return true;
        for (unsigned long a : Longs(dpy, w, netWmState_))
            if (a == netWmStateHidden_) return true;
        return false;
    }

    // One window's record, or nothing when it vanished while it was read.
    std::optional<TopLevelWindow> Read(Display* dpy, Window w, bool listedByWindowManager) {
        // One trap covers all the reads below, so an error in any of the helpers reaches the final
        // Check.
        ErrorTrap trap(dpy);
        XWindowAttributes attr{};
        if (XGetWindowAttributes(dpy, w, &attr) == 0 || trap.Check() != 0) return std::nullopt;
        TopLevelWindow rec;
        rec.handle = w;
        rec.width = attr.width;
        rec.height = attr.height;
        // Minimised windows are unmapped but still count as visible; that keeps them apart from
        // withdrawn ones, which TopLevelWindows selects by visible being false.
        rec.visible = attr.map_state == IsViewable || Iconic(dpy, w);
        // Outside the window manager's list, override-redirect windows such as menus and
        // input-only windows do not count as managed.
        rec.managed = listedByWindowManager || (attr.override_redirect == 0 && attr.c_class == InputOutput);
        if (auto pid = Longs(dpy, w, netWmPid_); !pid.empty()) rec.pid = static_cast<std::uint32_t>(pid[0]);
        XClassHint hint{};
        if (XGetClassHint(dpy, w, &hint) != 0) {
            if (hint.res_name != nullptr) rec.wmClass.emplace_back(hint.res_name);
            if (hint.res_class != nullptr) rec.wmClass.emplace_back(hint.res_class);
        }
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
        rec.title = Utf8Property(dpy, w, netWmName_);
        if (rec.title.empty()) rec.title = LegacyName(dpy, w);
        // A window destroyed halfway would leave some fields empty, so the whole record is dropped
        // rather than returned incomplete.
        if (trap.Check() != 0) return std::nullopt;
        return rec;
    }

    const std::string displayName_;
    // Guards dpy_ and the atoms, and keeps calls from interleaving on the connection.
    std::mutex mu_;
    Display* dpy_ = nullptr;
    Atom netClientListStacking_ = 0;
    Atom netWmPid_ = 0;
    Atom netWmName_ = 0;
    Atom utf8String_ = 0;
    Atom netWmState_ = 0;
    Atom netWmStateHidden_ = 0;
    Atom wmState_ = 0;
};

}  // namespace

std::shared_ptr<ClientDesktop> NewX11ClientDesktop(std::string displayName) {
    return std::make_shared<X11ClientDesktop>(std::move(displayName));
}

}  // namespace tellam::platform::desktop
