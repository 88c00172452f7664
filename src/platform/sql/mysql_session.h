#pragma once

#include <memory>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/session.h"
#include "platform/sql/zone.h"

namespace tellam::platform::sql {

// Checks what OpenMySQLSession would refuse, before any connection is made.
[[nodiscard]] Status CheckMySQLOptions(const MySQLOptions& options);

// Connects one MariaDB Connector/C session; date-times are exchanged in `zone`.
[[nodiscard]] Result<std::unique_ptr<Session>> OpenMySQLSession(const MySQLOptions& options, const Zone& zone);

}  // namespace tellam::platform::sql
