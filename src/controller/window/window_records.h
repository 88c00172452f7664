#pragma once

// The request of the bound service "Window"; its answer is the service's
// (service/window/open_windows.h).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/window/open_windows.h"

namespace tellam::controller {

// The window a focus or close request is about. Read leniently (a null or
// a missing name is the empty name, which the controller refuses with its
// own message), so it keeps a reader of its own.
struct WindowRef {
    std::string Name;

    // What the pages send.
    static constexpr std::string_view kPageType = "{ name: string }";
};
void from_json(const nlohmann::json& j, WindowRef& r);

// The open-window list's entries are the service's.
using service::PopupWindow;

}  // namespace tellam::controller
