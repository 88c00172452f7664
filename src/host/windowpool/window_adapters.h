#pragma once

#include <functional>
#include <memory>

#include "host/foreground/presenter.h"
#include "host/windowsize/sized_window.h"
#include "platform/shell/window.h"

namespace tellam::host::windowpool {

// A shell window as the window-size memory sees it. Made through Make: its
// resized hook keeps it alive for as long as the window exists.
class SizedShellWindow final : public windowsize::SizedWindow,
                               public std::enable_shared_from_this<SizedShellWindow> {
public:
    static std::shared_ptr<SizedShellWindow> Make(platform::shell::Window window);

    windowsize::Size CurrentSize() override;
    bool IsMaximised() override { return window_.IsMaximised(); }
    bool IsFullscreen() override { return window_.IsFullscreen(); }
    bool IsMinimised() override { return window_.IsMinimised(); }
    void OnResized(std::function<void()> hook) override;

private:
    explicit SizedShellWindow(platform::shell::Window window) : window_(std::move(window)) {}

    platform::shell::Window window_;
};

// A shell window as the foreground presenter sees it.
class PresentableShellWindow final : public foreground::PresentableWindow {
public:
    explicit PresentableShellWindow(platform::shell::Window window) : window_(std::move(window)) {}

    bool IsVisible() override { return window_.IsVisible(); }
    platform::desktop::WindowId NativeHandle() override { return window_.NativeHandle(); }
    void Focus() override { window_.Focus(); }

private:
    platform::shell::Window window_;
};

// Brings a shell window to the front; true when it became the active window.
using PresentFn = std::function<bool(const platform::shell::Window&)>;

// Presenting through the program's presenter; null presents nothing.
PresentFn PresentWith(std::shared_ptr<foreground::Presenter> presenter);

}  // namespace tellam::host::windowpool
