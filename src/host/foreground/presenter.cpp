#include "host/foreground/presenter.h"

#include <thread>

namespace tellam::host::foreground {

using platform::desktop::WindowId;

Presenter::Presenter(std::shared_ptr<platform::desktop::WindowSystem> windows, Timing timing)
    : windows_(std::move(windows)), timing_(std::move(timing)) {
    if (!timing_.now) timing_.now = [] { return std::chrono::steady_clock::now(); };
    if (!timing_.sleep) timing_.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

std::shared_ptr<Presenter> NewPresenter(std::shared_ptr<platform::desktop::WindowSystem> windows,
                                        Timing timing) {
    return std::make_shared<Presenter>(std::move(windows), std::move(timing));
}

bool Presenter::Present(PresentableWindow* window) const {
    if (window == nullptr) return false;
    if (!WaitVisible(*window)) return false;
    WindowId handle = window->NativeHandle();
    if (handle == 0) return false;
    bool active = Activate(handle);
    // The shell's own focus call also covers what the window manager did
    // not do (the focus inside the window).
    window->Focus();
    return active;
}

bool Presenter::PresentHandle(WindowId handle) const {
    if (handle == 0) return false;
    if (!windows_->IsVisible(handle)) Ignore(windows_->Show(handle), "是否到了前台由激活的检查决定");
    return Activate(handle);
}

bool Presenter::WaitVisible(PresentableWindow& window) const {
    const auto deadline = timing_.now() + kVisibleWait;
    while (!window.IsVisible()) {
        if (timing_.now() > deadline) return false;
        timing_.sleep(kVisiblePoll);
    }
    return true;
}

// On X11 there are no per-thread input queues to attach and no topmost
// juggling to do: window managers honour a stacking request together with an
// activation request that names a pager as its source, which is the user's
// own choice of window. Only the final check decides the result; the
// individual steps may fail (a window closed meanwhile) without harm.
bool Presenter::Activate(WindowId handle) const {
    if (windows_->IsMinimised(handle)) Ignore(windows_->Restore(handle), "是否到了前台由最后的检查决定");
    Ignore(windows_->Raise(handle), "是否到了前台由最后的检查决定");
    Ignore(windows_->Activate(handle), "是否到了前台由最后的检查决定");
    return windows_->WaitActive(handle, kActivationSettle);
}

}  // namespace tellam::host::foreground
