#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/connector/manager.h"
#include "infra/logger/logger.h"
#include "service/connector/connector_settings_records.h"

namespace tellam::service {

// The AI connector's switch, port and key in the configuration, the endpoint
// brought to them, and the agent skill as the program carries it.
class ConnectorSettingsService {
public:
    struct Deps {
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<infra::connector::Manager> manager;
        std::shared_ptr<infra::logger::Logger> log;
        // A new connector key; infra::connector::GenerateToken unless replaced.
        std::function<Result<std::string>()> generateToken;
    };

    explicit ConnectorSettingsService(Deps deps);

    ConnectorSettings Settings() const;
    // Stores the switch and the port (and a key, when none is stored yet),
    // then brings the endpoint to them. A port that will not open is no
    // failure: the answer says why the endpoint does not run.
    [[nodiscard]] Result<ConnectorSettings> Save(const SaveConnectorSettingsRequest& req) const;
    // A new key, stored and in force from the next request on.
    [[nodiscard]] Result<ConnectorSettings> RegenerateToken() const;
    // Writes the skill archive at `path`, with ".zip" added when the name
    // lacks it.
    [[nodiscard]] Result<ConnectorSkillResult> ExportSkill(std::string path) const;

private:
    int configuredPort() const;
    // Writes the configuration; a failed write leaves the three settings as
    // they were before it, in memory too.
    [[nodiscard]] Status write(const std::vector<infra::config::Config::Assignment>& values) const;

    Deps d_;
    // A save and a renewal each write the key and then apply it; one at a
    // time, so the key in force is always the key stored last.
    mutable std::mutex applyMu_;
};

std::shared_ptr<ConnectorSettingsService> NewConnectorSettingsService(ConnectorSettingsService::Deps deps);

}  // namespace tellam::service
