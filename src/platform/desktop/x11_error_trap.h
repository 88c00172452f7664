#pragma once

// Include after <X11/Xlib.h>, with its Status macro already dropped.
#include <mutex>

namespace tellam::platform::desktop {

// X errors arrive asynchronously through one process-wide handler. While a
// trap is set, errors of its connection are recorded instead of ending the
// process (Xlib's default handler exits); errors of every other connection,
// such as GDK's, still go to the handler that was there before. One trap is
// set at a time in the whole process, whichever of our connections it is for.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* dpy);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The first X error since the trap was set, after every request sent so
    // far has been answered; 0 for none.
    int Check();

private:
    std::unique_lock<std::mutex> lock_;
    Display* dpy_;
};

}  // namespace tellam::platform::desktop
