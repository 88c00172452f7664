#pragma once

// The AI connector section of the settings window as it reads and saves it,
// and the exported skill, declared once; the save is taken as the page sends
// it.

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::service {

// The connector settings as the settings window shows them: the stored
// switch, port and key, and the endpoint's state as it is now.
struct ConnectorSettings {
    bool Enabled = false;
    int64_t Port = 0;
    std::string Token;
    bool Running = false;
    std::string Endpoint;
    std::string EndpointWithKey;  // empty while no key is stored
    std::string ErrorCode;
    std::string LastError;

    static constexpr auto Schema() {
        using R = ConnectorSettings;
        namespace v = infra::validator;
        return v::Record<R>("ConnectorSettings", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("Port", &R::Port, "port"), v::Field("Token", &R::Token, "token"),
                            v::Field("Running", &R::Running, "running"), v::Field("Endpoint", &R::Endpoint, "endpoint"),
                            v::Field("EndpointWithKey", &R::EndpointWithKey, "endpointWithKey"),
                            v::Field("ErrorCode", &R::ErrorCode, "errorCode"),
                            v::Field("LastError", &R::LastError, "lastError"));
    }
};

struct SaveConnectorSettingsRequest {
    bool Enabled = false;
    int64_t Port = 0;

    static constexpr auto Schema() {
        using R = SaveConnectorSettingsRequest;
        namespace v = infra::validator;
        return v::Record<R>("SaveConnectorSettingsRequest", v::Field("Enabled", &R::Enabled, "enabled"),
                            v::Field("Port", &R::Port, "port", "required,min=1024,max=65535", "端口"));
    }
};

struct ConnectorSkillResult {
    bool Canceled = false;
    std::string Path;

    static constexpr auto Schema() {
        using R = ConnectorSkillResult;
        namespace v = infra::validator;
        return v::Record<R>("ConnectorSkillResult", v::Field("Canceled", &R::Canceled, "canceled"),
                            v::Field("Path", &R::Path, "path"));
    }
};

}  // namespace tellam::service
