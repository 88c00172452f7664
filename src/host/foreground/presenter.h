#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/desktop/window_system.h"

namespace tellam::host::foreground {

// What bringing a window of the program's shell to the front needs of it.
class PresentableWindow {
public:
    virtual ~PresentableWindow() = default;
    virtual bool IsVisible() = 0;
    // The native window id, 0 while the window has none.
    virtual platform::desktop::WindowId NativeHandle() = 0;
    // Gives the window the keyboard focus through the shell.
    virtual void Focus() = 0;
};

// How the presenter waits; tests replace both.
struct Timing {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// Brings windows to the foreground with the keyboard focus, also while
// another program is in front. Both operations report whether the window
// really became the active window; neither retries, neither logs. Safe to
// call from several threads at once; Present blocks, so never call it on the
// shell's main thread.
class Presenter {
public:
    // How long Present waits for a window to become visible, and how often
    // it looks.
    static constexpr std::chrono::milliseconds kVisibleWait{5000};
    static constexpr std::chrono::milliseconds kVisiblePoll{100};
    // How long the window manager is given to carry out an activation: on
    // X11 the answer arrives asynchronously.
    static constexpr std::chrono::milliseconds kActivationSettle{1000};

    Presenter(std::shared_ptr<platform::desktop::WindowSystem> windows, Timing timing);

    // A window of the program's shell (may be null): waits up to kVisibleWait
    // for it to be visible, activates it, and focuses it through the shell
    // whatever the activation gave.
    bool Present(PresentableWindow* window) const;

    // Any top-level window by its native id (0 = none); a hidden window is
    // shown first. No waiting beyond the activation itself.
    bool PresentHandle(platform::desktop::WindowId handle) const;

private:
    bool WaitVisible(PresentableWindow& window) const;
    bool Activate(platform::desktop::WindowId handle) const;

    std::shared_ptr<platform::desktop::WindowSystem> windows_;
    Timing timing_;
};

// `timing` left empty means the real clock and sleep.
std::shared_ptr<Presenter> NewPresenter(std::shared_ptr<platform::desktop::WindowSystem> windows,
                                        Timing timing = {});

}  // namespace tellam::host::foreground
