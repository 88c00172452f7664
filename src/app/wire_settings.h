#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class SettingsController;
}

namespace tellam::app {

// The settings window's services: desktop, shortcut and business settings,
// each applying a save to the part of the program it concerns.
class SettingsArea final : public AreaBase {
public:
    explicit SettingsArea(Container& c);

    [[nodiscard]] Result<std::shared_ptr<controller::SettingsController>> Controller();

    // Bound service "Settings".
    controller::ServiceProvider SettingsProvider();

private:
    Container& c_;
    Lazy<controller::SettingsController> settings_;
};

}  // namespace tellam::app
