#pragma once

#include <functional>
#include <memory>

#include "controller/openers.h"
#include "host/windowsize/window_size_manager.h"
#include "platform/shell/app.h"
#include "platform/shell/window_options.h"

namespace tellam::host {

inline constexpr std::string_view kUpdaterWindow = "updater";

// The options of the update window before its remembered size is applied.
platform::shell::WindowOptions UpdateWindowOptions();

// The one update window of the program (not a popup of the pool): focused
// when it is open, made otherwise. Before the application exists it answers
// "应用尚未就绪".
std::shared_ptr<controller::UpdateOpener> NewUpdateWindowOpener(
    std::function<std::shared_ptr<platform::shell::App>()> app,
    std::function<std::shared_ptr<windowsize::WindowSizeManager>()> sizes);

}  // namespace tellam::host
