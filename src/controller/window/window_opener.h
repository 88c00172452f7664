#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/error.h"
#include "service/desktop/not_ready.h"
#include "controller/window/window_request.h"

namespace tellam::controller {

// Whether an opened window is forced to the front: the AI connector and the
// WeChat link do, the program's own pages and menus do not.
enum class Present : bool { No = false, Yes = true };

// A plain popup window: no switch or reuse event, not forced to the front.
inline WindowRequest PopupRequest(std::string kind, std::string route, std::string title, WindowSize size,
                                  std::string sizeKey) {
    WindowRequest r;
    r.Kind = std::move(kind);
    r.Route = std::move(route);
    r.Title = std::move(title);
    r.Width = size.Width;
    r.Height = size.Height;
    r.MinWidth = size.MinWidth;
    r.MinHeight = size.MinHeight;
    r.SizeKey = std::move(sizeKey);
    return r;
}

// The popup window pool as the openers of the store administration see it,
// so that their tests need no window shell.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // Whether the window shell application has been created.
    virtual bool AppExists() const = 0;
    // Opens the window of the request's kind, or brings back the open one;
    // the name of that window (the sender of events meant for it alone), or
    // nullopt when no window could be made.
    virtual std::optional<std::string> Acquire(const WindowRequest& request) = 0;
};

using service::ErrAppNotReady;
inline const Error ErrWindowFailed = Error::New("窗口打开失败，请重试");

// The common tail of every opener: "应用尚未就绪" before the shell exists,
// "窗口打开失败，请重试" when the pool made no window.
[[nodiscard]] inline Status OpenThrough(WindowOpener* opener, const WindowRequest& request) {
    if (opener == nullptr || !opener->AppExists()) return Fail(service::ErrAppNotReady);
    if (!opener->Acquire(request)) return Fail(ErrWindowFailed);
    return Ok();
}

}  // namespace tellam::controller
