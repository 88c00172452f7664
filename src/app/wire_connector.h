#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class ConnectorActions;
class ConnectorController;
}
namespace tellam::infra::connector {
class Manager;
}
namespace tellam::service {
class ConnectorReader;
class ConnectorSettingsService;
}

namespace tellam::app {

// The AI connector: the key-guarded loopback endpoint with its tool server,
// and the access check that every tool call runs.
class ConnectorArea final : public AreaBase {
public:
    explicit ConnectorArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::connector::Manager>> Manager();
    [[nodiscard]] Result<std::shared_ptr<service::ConnectorReader>> Reader();
    // The window tools' opener, over the controllers' own openers.
    [[nodiscard]] Result<std::shared_ptr<controller::ConnectorActions>> Actions();

    // Start-up call "BindConnector": the hooks installed, then the saved
    // settings applied, so an enabled endpoint runs before anybody logs in
    // (the access check refuses its calls until a manager does).
    [[nodiscard]] Status Bind();

    // The bound service "Connector" of the settings window.
    [[nodiscard]] Result<std::shared_ptr<service::ConnectorSettingsService>> Settings();
    [[nodiscard]] Result<std::shared_ptr<controller::ConnectorController>> Controller();
    controller::ServiceProvider ConnectorProvider();

private:
    Container& c_;
    Lazy<infra::connector::Manager> manager_;
    Lazy<service::ConnectorReader> reader_;
    Lazy<controller::ConnectorActions> actions_;
    Lazy<service::ConnectorSettingsService> settings_;
    Lazy<controller::ConnectorController> controller_;
};

}  // namespace tellam::app
