#include "host/windowpool/window_adapters.h"

namespace tellam::host::windowpool {

std::shared_ptr<SizedShellWindow> SizedShellWindow::Make(platform::shell::Window window) {
    return std::shared_ptr<SizedShellWindow>(new SizedShellWindow(std::move(window)));
}

windowsize::Size SizedShellWindow::CurrentSize() {
    auto s = window_.GetSize();
    return {s.width, s.height};
}

void SizedShellWindow::OnResized(std::function<void()> hook) {
    // The hook holds this adapter, and the window holds the hook until it is
    // gone: the size memory's reference to us stays valid for every call.
    window_.On(platform::shell::WindowEventKind::Resized,
               [self = shared_from_this(), hook = std::move(hook)](const platform::shell::WindowEvent&) { hook(); });
}

PresentFn PresentWith(std::shared_ptr<foreground::Presenter> presenter) {
    if (!presenter) return {};
    return [presenter = std::move(presenter)](const platform::shell::Window& w) {
        PresentableShellWindow target(w);
        return presenter->Present(&target);
    };
}

}  // namespace tellam::host::windowpool
