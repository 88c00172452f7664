#pragma once

// The requests and answers of the bound service "Connector" are the
// service's (service/connector/connector_settings_records.h).

#include "service/connector/connector_settings_records.h"

namespace tellam::controller {

using service::ConnectorSettings;
using service::ConnectorSkillResult;
using service::SaveConnectorSettingsRequest;

}  // namespace tellam::controller
