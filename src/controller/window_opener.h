#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "apierr/error.h"
#include "service/settings_appliers.h"

namespace tellam::controller {

// What a window opener asks the popup window pool for.
struct WindowRequest {
    std::string Kind;   // one window per kind; per-record kinds end in "-<id>"
    std::string Route;  // hash-router path shown in the window
    std::string Title;
    int Width = 0;
    int Height = 0;
    int MinWidth = 0;  // 0: no minimum
    int MinHeight = 0;
    std::string SizeKey;      // remembered-size key; empty: none
    std::string SwitchEvent;  // sent with SwitchID to a reused window
    uint64_t SwitchID = 0;
    std::string ReuseEvent;  // sent with null to a reused window
    bool Present = false;    // force to the foreground once visible

    bool operator==(const WindowRequest&) const = default;
};

// A plain popup window: no switch or reuse event, not forced to the front.
inline WindowRequest PopupRequest(std::string kind, std::string route, std::string title, int width, int height,
                                  int minWidth, int minHeight, std::string sizeKey) {
    WindowRequest r;
    r.Kind = std::move(kind);
    r.Route = std::move(route);
    r.Title = std::move(title);
    r.Width = width;
    r.Height = height;
    r.MinWidth = minWidth;
    r.MinHeight = minHeight;
    r.SizeKey = std::move(sizeKey);
    return r;
}

// The popup window pool as the openers see it.
// FIXME: adapt the pool of the desktop host to this once it exists.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // Whether the window shell application has been created.
    virtual bool AppExists() const = 0;
    // Opens the window of the request's kind, or brings back the open one;
    // false when no window could be made.
    virtual bool Acquire(const WindowRequest& request) = 0;
};

using service::ErrAppNotReady;
inline const Error ErrWindowFailed = Error::New("窗口打开失败，请重试");

// The common tail of every opener: "应用尚未就绪" before the shell exists,
// "窗口打开失败，请重试" when the pool made no window.
[[nodiscard]] inline Status OpenThrough(WindowOpener* opener, const WindowRequest& request) {
    if (opener == nullptr || !opener->AppExists()) return Fail(ErrAppNotReady);
    if (!opener->Acquire(request)) return Fail(ErrWindowFailed);
    return Ok();
}

}  // namespace tellam::controller
