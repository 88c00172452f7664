#pragma once

#include <filesystem>
#include <memory>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "infra/sqlite/encryption.h"
#include "platform/sql/db.h"

namespace tellam::infra::sqlite {

// Opens the data file (DataFile) for the program: a plain file is encrypted
// first; when that fails the plain file is kept and this run works on it in
// plain form (the next start tries again). Fails only when the database
// cannot be opened at all. `cacheMib` is each connection's page cache.
[[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> New(const std::shared_ptr<logger::Logger>& log,
                                                             int64_t cacheMib = kDefaultCacheMiB);

// The same on a data file of the caller's choosing.
[[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> Open(const std::shared_ptr<logger::Logger>& log,
                                                              const std::filesystem::path& path,
                                                              int64_t cacheMib = kDefaultCacheMiB);

}  // namespace tellam::infra::sqlite
