#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "infra/logger/logger.h"
#include "host/windowpool/popup_pool.h"
#include "platform/shell/app.h"
#include "service/window/open_windows.h"

// The open popup windows as the main window's pages see them: every visible
// window of the shell except "main" (a hidden one, such as the pool's spare
// or a window whose page has not shown it yet, is not open).
namespace tellam::host {

using PopupWindow = service::PopupWindow;

// How long a notification waits after a window event, so that the shell's
// state has settled when it is read.
inline constexpr std::chrono::milliseconds kPopupNotifyDelay{120};

// The open popups: the pool's windows in its opening order with their
// titles, then "login" ("登录") and "updater" ("软件更新"), then the rest in
// byte order of their names titled "弹出窗口". Empty without an application.
std::vector<PopupWindow> OpenPopupWindows(const std::shared_ptr<platform::shell::App>& app,
                                          const windowpool::PopupPool* pool);

bool HasOpenPopupWindows(const std::shared_ptr<platform::shell::App>& app);

// Restores, shows and focuses an open popup; any other name is ignored with
// a warning.
void FocusPopupWindow(const std::shared_ptr<platform::shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log,
                      std::string_view name);

// Closes an open popup; any other name is ignored with a warning.
void ClosePopupWindow(const std::shared_ptr<platform::shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log,
                      std::string_view name);

// Closes every open popup and returns how many closed.
int CloseAllPopupWindows(const std::shared_ptr<platform::shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log);

// Sends "popup-windows-changed" (whether any popup is open), kPopupNotifyDelay
// after every window other than "main" was shown, hidden or is closing, for
// the windows that exist now and every one created later.
void WatchPopupWindows(const std::shared_ptr<platform::shell::App>& app, const std::shared_ptr<infra::logger::Logger>& log);

// The open popups as the `Window` bound service handles them; `app` answers
// null until the application exists.
std::shared_ptr<service::OpenWindows> NewOpenWindows(std::function<std::shared_ptr<platform::shell::App>()> app,
                                                        std::shared_ptr<windowpool::PopupPool> pool,
                                                        std::shared_ptr<infra::logger::Logger> log);

}  // namespace tellam::host
