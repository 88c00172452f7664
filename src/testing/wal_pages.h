#pragma once

// The pages a commit writes to SQLite's write-ahead log and the tables and
// indexes they belong to, for the tests and benchmarks that hold a write to
// the pages it costs: on an encrypted file every written page pays the
// cipher, so a table or index that a write touches without need shows here.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// The numbers of the pages the newest commit in the log `wal` wrote, in log
// order; empty when the log holds no commit. The frames' headers are read as
// the engine writes them (an encrypted file's pages are encrypted, their
// headers are not); frames left from before the log last started again are
// told apart by their salt.
[[nodiscard]] Result<std::vector<uint32_t>> NewestCommitPages(const std::filesystem::path& wal);

// The table or index owning each page of the database ("sqlite_schema" for
// the schema's own pages), from the engine's dbstat table; the pages of the
// free list have none.
[[nodiscard]] Result<std::unordered_map<uint32_t, std::string>> PageOwners(platform::sql::Executor& db);

// How many of `pages` each owner holds; "(free list)" for those of none.
std::map<std::string, int> PagesByOwner(const std::vector<uint32_t>& pages,
                                        const std::unordered_map<uint32_t, std::string>& owners);

}  // namespace tellam::testing
