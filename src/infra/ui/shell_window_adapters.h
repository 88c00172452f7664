#pragma once

#include <memory>

#include "infra/foreground/presenter.h"
#include "infra/windowsize/sized_window.h"
#include "platform/shell/window.h"

namespace tellam::infra::ui {

// A shell window as the remembered window sizes see it. It holds the window
// weakly: the resize hook it installs keeps the adapter alive for as long as
// the window's hooks live, without keeping the window itself alive.
class ShellSizedWindow final : public windowsize::SizedWindow, public std::enable_shared_from_this<ShellSizedWindow> {
public:
    static std::shared_ptr<ShellSizedWindow> Of(const platform::shell::Window& window);

    windowsize::Size CurrentSize() override;
    bool IsMaximised() override;
    bool IsFullscreen() override;
    bool IsMinimised() override;
    void OnResized(std::function<void()> hook) override;

private:
    explicit ShellSizedWindow(std::weak_ptr<platform::shell::WindowCore> core) : core_(std::move(core)) {}
    platform::shell::Window Get() const;

    std::weak_ptr<platform::shell::WindowCore> core_;
};

// A shell window as the foreground presenter sees it.
class ShellPresentableWindow final : public foreground::PresentableWindow {
public:
    explicit ShellPresentableWindow(platform::shell::Window window) : window_(std::move(window)) {}
    bool IsVisible() override { return window_.IsVisible(); }
    platform::desktop::WindowId NativeHandle() override { return window_.NativeHandle(); }
    void Focus() override { window_.Focus(); }

private:
    platform::shell::Window window_;
};

}  // namespace tellam::infra::ui
