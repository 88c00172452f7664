#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell/window_options.h"

namespace tellam::platform::shell {

// A backend's own window. The application calls these on the UI thread only,
// and only while the window exists. The backend keeps the window's
// WindowCore state up to date and reports the window's events through it.
class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Focus() = 0;
    virtual void Minimise() = 0;
    virtual void Unminimise() = 0;
    virtual void Maximise() = 0;
    virtual void Unmaximise() = 0;
    virtual void SetFullscreen(bool on) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetSize(Size size) = 0;
    virtual void SetMinSize(Size size) = 0;
    virtual void SetMaxSize(Size size) = 0;
    virtual void SetPosition(Position pos) = 0;
    virtual void Centre() = 0;
    virtual void LoadURL(const std::string& url) = 0;
    // Destroys the window without asking the closing hooks; the backend then
    // reports it gone (WindowCore::MarkGone).
    virtual void Destroy() = 0;
    // The X11 window id; 0 when there is none.
    virtual std::uint64_t NativeHandle() = 0;
    // Lets the operator move the window by the pointer (a page's title bar).
    virtual void StartDrag() {}
    // Paths of files just dropped natively, waiting for the page's details.
    virtual std::vector<std::string> TakeDroppedPaths() { return {}; }
};

}  // namespace tellam::platform::shell
