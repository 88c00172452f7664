#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/shell/menu.h"

namespace tellam::platform::shell {

struct TrayOptions {
    std::string iconPng{};  // the icon picture, PNG bytes
    std::string tooltip{};
    std::shared_ptr<Menu> menu{};
    std::function<void()> onClick{};  // activation of the icon itself
};

// The notification-area icon. Where no tray host runs the icon is simply not
// seen; nothing fails. Safe from any thread; item actions and clicks run on a
// worker thread.
class Tray {
public:
    virtual ~Tray() = default;
    // Shows the icon, or replaces what it shows.
    [[nodiscard]] virtual Status Set(TrayOptions opts) = 0;
    virtual void Remove() = 0;
    // Whether a tray host shows the icon now (the program may offer other
    // ways back to a hidden window when none does).
    virtual bool HostConnected() const = 0;
};

}  // namespace tellam::platform::shell
