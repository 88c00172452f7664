#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "platform/shell/ui_dispatcher.h"

namespace tellam::platform::shell {

class WindowCore;

// What a window needs of the application that made it. Windows reach the
// application only through this, so that the window files need not include
// the application's header, which includes theirs.
class WindowOwner {
public:
    virtual ~WindowOwner() = default;

    // The UI thread every native window call is carried out on.
    virtual UiDispatcher& Ui() = 0;
    // An event sent on behalf of the window named `sender`.
    [[nodiscard]] virtual Status EmitFromWindow(std::string sender, std::string name, nlohmann::json data) = 0;
    // Called by a window core when its window is gone.
    virtual void WindowGone(WindowCore* core) = 0;
};

}  // namespace tellam::platform::shell
