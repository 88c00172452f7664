#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/error.h"
#include "controller/connector/connector_records.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "infra/config/config.h"
#include "infra/connector/manager.h"
#include "infra/logger/logger.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "platform/shell/clipboard.h"

namespace tellam::controller {

// The bound service "Connector": the AI connector section of the settings
// window, for account 1 and managers only. It stores the switch, the port
// and the key in the configuration, brings the endpoint to them, and exports
// the agent skill.
class ConnectorController {
public:
    struct Deps {
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<const Guard> guard;
        std::shared_ptr<infra::connector::Manager> manager;
        std::shared_ptr<const infra::validator::Validator> validator;
        std::shared_ptr<infra::logger::Logger> log;
        std::shared_ptr<FileDialogs> dialogs;
        // Whether the window shell's application exists.
        std::function<bool()> appReady;
        // The shell's clipboard; null before the window shell has started.
        std::function<platform::shell::Clipboard*()> clipboard;
        // A new connector key; infra::connector::GenerateToken unless replaced.
        std::function<Result<std::string>()> generateToken;
    };

    explicit ConnectorController(Deps deps);

    [[nodiscard]] Result<ConnectorSettings> GetConnectorSettings(std::stop_token stop) const;
    // Stores the switch and the port (and a key, when none is stored yet),
    // then brings the endpoint to them. A port that will not open is no
    // failure: the answer says why the endpoint does not run.
    [[nodiscard]] Result<ConnectorSettings> SaveConnectorSettings(std::stop_token stop,
                                                                  SaveConnectorSettingsRequest req) const;
    // A new key, stored and in force from the next request on.
    [[nodiscard]] Result<ConnectorSettings> RegenerateConnectorToken(std::stop_token stop) const;
    // The skill archive, written where the operator chooses.
    [[nodiscard]] Result<ConnectorSkillResult> DownloadSkill(std::stop_token stop) const;
    // Puts a text of the section (the key, an address, the client snippet)
    // on the desktop's clipboard.
    [[nodiscard]] Result<void> CopyText(std::string text) const;

private:
    [[nodiscard]] Status ensureManager() const;
    int configuredPort() const;
    ConnectorSettings settings() const;
    // Writes the configuration; a failed write leaves the three settings as
    // they were before it, in memory too.
    [[nodiscard]] Status write(const std::vector<infra::config::Config::Assignment>& values) const;

    Deps d_;
    // A save and a renewal each write the key and then apply it; one at a
    // time, so the key in force is always the key stored last.
    mutable std::mutex applyMu_;
};

std::shared_ptr<ConnectorController> NewConnector(ConnectorController::Deps deps);

platform::shell::BoundService BindConnector(std::shared_ptr<ConnectorController> c);

}  // namespace tellam::controller
