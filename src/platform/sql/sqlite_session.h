#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/session.h"
#include "platform/sql/wal_checkpointer.h"

namespace tellam::platform::sql {

// Opens one SQLite3 Multiple Ciphers connection to `options.target` (a path
// or a "file:" URI with its cipher parameters) with the busy time-out, the
// journal mode, the page cache and full synchronisation set. An encrypted
// file opened with the wrong key fails here, with ErrNotADatabase. In the
// WAL journal with `checkpoints` given, each commit reports the log's length
// to it, and the connection runs no checkpoint of its own.
[[nodiscard]] Result<std::unique_ptr<Session>> OpenSQLiteSession(
    const SQLiteOptions& options, std::shared_ptr<WalCheckpointer> checkpoints = nullptr);

}  // namespace tellam::platform::sql
