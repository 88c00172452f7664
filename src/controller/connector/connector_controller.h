#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "base/error.h"
#include "controller/connector/connector_records.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "infra/logger/logger.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "platform/shell/clipboard.h"
#include "service/connector/connector_settings.h"

namespace tellam::controller {

// The bound service "Connector": the AI connector section of the settings
// window, for account 1 and managers only: the switch, the port and the key,
// and the agent skill's export.
class ConnectorController {
public:
    struct Deps {
        std::shared_ptr<const service::ConnectorSettingsService> settings;
        std::shared_ptr<const Guard> guard;
        std::shared_ptr<const infra::validator::Validator> validator;
        std::shared_ptr<infra::logger::Logger> log;
        std::shared_ptr<FileDialogs> dialogs;
        // Whether the window shell's application exists.
        std::function<bool()> appReady;
        // The shell's clipboard; null before the window shell has started.
        std::function<platform::shell::Clipboard*()> clipboard;
    };

    explicit ConnectorController(Deps deps);

    [[nodiscard]] Result<ConnectorSettings> GetConnectorSettings(std::stop_token stop) const;
    [[nodiscard]] Result<ConnectorSettings> SaveConnectorSettings(std::stop_token stop,
                                                                  SaveConnectorSettingsRequest req) const;
    [[nodiscard]] Result<ConnectorSettings> RegenerateConnectorToken(std::stop_token stop) const;
    // The skill archive, written where the operator chooses.
    [[nodiscard]] Result<ConnectorSkillResult> DownloadSkill(std::stop_token stop) const;
    // Puts a text of the section (the key, an address, the client snippet)
    // on the desktop's clipboard.
    [[nodiscard]] Result<void> CopyText(std::string text) const;

private:
    [[nodiscard]] Status ensureManager() const;

    Deps d_;
};

std::shared_ptr<ConnectorController> NewConnector(ConnectorController::Deps deps);

platform::shell::BoundService BindConnector(std::shared_ptr<ConnectorController> c);

}  // namespace tellam::controller
