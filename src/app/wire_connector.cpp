#include "app/wire_connector.h"

#include "app/wire_admin.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "controller/connector/connector_access.h"
#include "infra/config/keys.h"

namespace tellam::app {

namespace keys = infra::config::keys;
namespace connector = infra::connector;

Result<std::shared_ptr<connector::Manager>> ConnectorArea::Manager() {
    return manager_.Get(c_.TraceLog(), "connector.New", [this]() -> Result<std::shared_ptr<connector::Manager>> {
        auto log = TL_TRY(c_.Area<CoreArea>().Logger());
        connector::ManagerOptions o;
        o.clock = &c_.Clock();
        return connector::New(log,
                              [this](std::string name, std::function<void()> step) {
                                  c_.RegisterStop(std::move(name), std::move(step));
                              },
                              std::move(o));
    });
}

Status ConnectorArea::Bind() {
    auto manager = TL_TRY(Manager());
    // The window tools' main-page opener goes through the application.
    TL_CHECK(Need(c_.Area<HostArea>().Application()));
    // FIXME: the connector reader and the connector actions are not in this
    // build. Until the reader comes with the query tools, the endpoint gets
    // the reader of this build's catalogue, which has no queries.
    c_.Absent("NewConnectorReader");
    manager->SetReader(std::make_shared<connector::Reader>());
    c_.Absent("NewConnectorActions");
    manager->SetAccess(controller::NewConnectorAccess(TL_TRY(c_.Area<AdminArea>().Guard())));

    auto cfg = TL_TRY(c_.Area<CoreArea>().Config());
    int port = static_cast<int>(cfg->Get(keys::ConnectorPort));
    if (port < 1024 || port > 65535) port = connector::kDefaultPort;
    manager->Apply({cfg->Get(keys::ConnectorEnabled), port, cfg->Get(keys::ConnectorToken)});
    return Ok();
}

}  // namespace tellam::app
