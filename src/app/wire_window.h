#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class WindowController;
class WindowOpener;
}
namespace tellam::host::windowpool {
class PopupPool;
}

namespace tellam::app {

// The popup window pool, the pages' "Window" service over it, and the pool as
// the controllers' window opener.
class WindowArea final : public AreaBase {
public:
    explicit WindowArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<host::windowpool::PopupPool>> Pool();
    // The pool when something has made it; null otherwise.
    const std::shared_ptr<host::windowpool::PopupPool>& BuiltPool() const { return pool_.Value(); }
    [[nodiscard]] Result<std::shared_ptr<controller::WindowController>> WindowController();
    // The popup window pool as the store administration's openers use it.
    [[nodiscard]] Result<std::shared_ptr<controller::WindowOpener>> Windows();

    // Bound service "Window".
    controller::ServiceProvider WindowProvider();

    // Start-up call "BindWindowPool".
    [[nodiscard]] Status BindWindowPool();

private:
    Container& c_;
    Lazy<host::windowpool::PopupPool> pool_;
    Lazy<controller::WindowController> window_;
    std::shared_ptr<controller::WindowOpener> windows_;
};

}  // namespace tellam::app
