#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/session.h"

namespace tellam::platform::sql {

// Opens one SQLite3 Multiple Ciphers connection to `options.target` (a path
// or a "file:" URI with its cipher parameters) with the busy time-out, the
// journal mode, the page cache and full synchronisation set. An encrypted
// file opened with the wrong key fails here, with ErrNotADatabase.
[[nodiscard]] Result<std::unique_ptr<Session>> OpenSQLiteSession(const SQLiteOptions& options);

}  // namespace tellam::platform::sql
