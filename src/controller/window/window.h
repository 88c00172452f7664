#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "controller/guard.h"
#include "controller/window/window_records.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

inline const Error ErrWindowNameEmpty = Error::New("窗口名不能为空");

using service::OpenWindows;

// `Window`: the open popup windows for the main window's pages: list them,
// bring one to the front, close one or all.
class WindowController {
public:
    WindowController(std::shared_ptr<OpenWindows> windows, std::shared_ptr<const Guard> guard);

    [[nodiscard]] Result<std::vector<PopupWindow>> ListOpenWindows() const;
    [[nodiscard]] Status FocusOpenWindow(const WindowRef& ref) const;
    [[nodiscard]] Status CloseOpenWindow(const WindowRef& ref) const;
    [[nodiscard]] Status CloseAllOpenWindows() const;

private:
    // The login check, then the window named by `ref` (when given), then
    // whether the windows exist.
    [[nodiscard]] Status Ready(const WindowRef* ref = nullptr) const;

    std::shared_ptr<OpenWindows> windows_;
    std::shared_ptr<const Guard> guard_;
};

std::shared_ptr<WindowController> NewWindow(std::shared_ptr<OpenWindows> windows, std::shared_ptr<const Guard> guard);

// The bound service "Window" over the controller.
platform::shell::BoundService WindowService(std::shared_ptr<WindowController> window);

}  // namespace tellam::controller
