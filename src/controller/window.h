#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apierr/error.h"
#include "infra/logger/logger.h"
#include "infra/session/manager.h"
#include "infra/ui/popup_windows.h"
#include "infra/windowpool/pool.h"
#include "platform/shell/app.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

inline const Error ErrWindowNameEmpty = Error::New("窗口名不能为空");
inline const Error ErrShellNotReady = Error::New("应用尚未就绪");

// The window a focus or close request is about.
struct WindowRef {
    std::string Name;
};
void from_json(const nlohmann::json& j, WindowRef& r);

// The shell application once it exists; null before that. Bound services
// are built before the application, so they reach it through this.
using AppSource = std::function<std::shared_ptr<platform::shell::App>()>;

// `Window`: the open popup windows for the main window's pages: list them,
// bring one to the front, close one or all.
class Window {
public:
    Window(std::shared_ptr<infra::logger::Logger> log, std::shared_ptr<infra::windowpool::Pool> pool,
           std::shared_ptr<infra::session::Manager> sessions, AppSource app);

    [[nodiscard]] Result<std::vector<infra::ui::PopupWindow>> ListOpenWindows() const;
    [[nodiscard]] Status FocusOpenWindow(const WindowRef& ref) const;
    [[nodiscard]] Status CloseOpenWindow(const WindowRef& ref) const;
    [[nodiscard]] Status CloseAllOpenWindows() const;

private:
    // The login check, then the shell; the application on success.
    [[nodiscard]] Result<std::shared_ptr<platform::shell::App>> ready() const;
    // The shared steps of the methods about one window.
    [[nodiscard]] Status act(const WindowRef& ref,
                             void (*fn)(const std::shared_ptr<platform::shell::App>&,
                                        const std::shared_ptr<infra::logger::Logger>&, std::string_view)) const;

    std::shared_ptr<infra::logger::Logger> log_;
    std::shared_ptr<infra::windowpool::Pool> pool_;
    std::shared_ptr<infra::session::Manager> sessions_;
    AppSource app_;
};

std::shared_ptr<Window> NewWindow(std::shared_ptr<infra::logger::Logger> log,
                                  std::shared_ptr<infra::windowpool::Pool> pool,
                                  std::shared_ptr<infra::session::Manager> sessions, AppSource app);

// The bound service "Window" over the controller.
platform::shell::BoundService WindowService(std::shared_ptr<Window> window);

}  // namespace tellam::controller
