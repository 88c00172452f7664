/*
 * Forwards size and state queries to a shell window that is looked up afresh on each call, so the
 * adapter never has to own it.
 */
#include "infra/ui/shell_window_adapters.h"

namespace tellam::infra::ui {

namespace shell = platform::shell;

// The constructor is private, which rules out make_shared; shared ownership is needed for
// shared_from_this in OnResized.
std::shared_ptr<ShellSizedWindow> ShellSizedWindow::Of(const shell::Window& window) {
    return std::shared_ptr<ShellSizedWindow>(new ShellSizedWindow(window.Core()));
}

// Once the window is gone, lock() gives null and so does the handle's core.
shell::Window ShellSizedWindow::Get() const { return shell::Window(core_.lock()); }

windowsize::Size ShellSizedWindow::CurrentSize() {
    shell::Size s = Get().GetSize();
    return {s.width, s.height};
}

bool ShellSizedWindow::IsMaximised() { return Get().IsMaximised(); }
bool ShellSizedWindow::IsFullscreen() { return Get().IsFullscreen(); }
bool ShellSizedWindow::IsMinimised() { return Get().IsMinimised(); }

void ShellSizedWindow::OnResized(std::function<void()> hook) {
    shell::Window w = Get();
    if (!w) return;
    w.On(shell::WindowEventKind::Resized,
         [self = shared_from_this(), hook = std::move(hook)](const shell::WindowEvent&) { hook(); });
}

}  // namespace tellam::infra::ui
