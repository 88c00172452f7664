#pragma once

// The requests and answers of the bound service "Database" are the service's
// (service/database/database_records.h).

#include "service/database/database_records.h"

namespace tellam::controller {

using service::AutoBackupSaveRequest;
using service::AutoBackupSettings;
using service::DatabaseBackupResult;
using service::DatabaseInfo;
using service::DatabaseRestoreResult;

}  // namespace tellam::controller
