#pragma once

#include <string>
#include <vector>

#include "platform/shell/window_options.h"

namespace tellam::platform::shell {

enum class WindowEventKind {
    RuntimeReady,  // the page bridge inside the window has loaded (each page load)
    Shown,
    Hidden,
    Resized,
    Focus,         // the window received the keyboard focus
    FilesDropped,
};

// Files dropped on a window: native paths, and where on the page they
// landed (the element under the drop point, or the nearest ancestor that
// carries "data-file-drop-target").
struct FilesDropped {
    std::vector<std::string> paths{};
    int x = 0;
    int y = 0;
    std::string elementId{};
    std::string dropTarget{};  // that element's "data-file-drop-target", empty when absent
    std::vector<std::string> classList{};
};

struct WindowEvent {
    WindowEventKind kind{};
    std::string window{};  // the window's name
    Size size{};           // for Resized: the new size
    FilesDropped drop{};   // for FilesDropped
};

// Passed to closing hooks, which run one after another on the UI thread
// before a window closes; any hook may cancel the close.
class ClosingEvent {
public:
    explicit ClosingEvent(std::string window) : window_(std::move(window)) {}
    const std::string& Window() const { return window_; }
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

private:
    std::string window_;
    bool cancelled_ = false;
};

}  // namespace tellam::platform::shell
