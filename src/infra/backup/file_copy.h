#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::backup {

// A file made by mkstemps: private (0600), under a name no one else holds.
struct TempFile {
    std::filesystem::path path;
    platform::fs::UniqueFd fd;
};

// Creates "<dir>/<prefix><random><suffix>".
[[nodiscard]] Result<TempFile> MakeTempFile(const std::filesystem::path& dir, std::string_view prefix,
                                            std::string_view suffix);

// The step at which a copy failed, for callers that word each failure.
enum class CopyStage { None, OpenSource, Create, Copy, Close };

// Copies every byte of `from` into the open file `to` and syncs it; `to` is
// closed. Only the bytes are read: no engine ever opens `from`.
[[nodiscard]] Status CopyInto(const std::filesystem::path& from, platform::fs::UniqueFd to, CopyStage& failed);

// Creates `to` (which must not exist) with mode 0600 and copies `from` into
// it. A failed copy removes `to` again.
[[nodiscard]] Status CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to,
                                   CopyStage& failed);

// Removes a database file with the side files the engine keeps beside it.
void RemoveDatabaseFile(const std::filesystem::path& path);

}  // namespace tellam::infra::backup
