#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/sql/session.h"

namespace tellam::platform::sql {

// Opens one SQLite3 Multiple Ciphers connection to `target` (a path or a
// "file:" URI with its cipher parameters) with the busy time-out set.
[[nodiscard]] Result<std::unique_ptr<Session>> OpenSQLiteSession(const std::string& target,
                                                                  std::chrono::milliseconds busy_timeout);

}  // namespace tellam::platform::sql
