#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"

namespace tellam::platform::fs {

// Opens `path` for appending (O_APPEND, close-on-exec), creating it with
// exactly `mode` when missing; an existing file keeps its mode. The folder
// must exist. The error's text is the system's reason alone, for the caller
// to put behind its own context.
[[nodiscard]] Result<UniqueFd> OpenForAppend(const std::filesystem::path& path, FileMode mode);

// Writes all of `data` to `fd`, retrying short writes and interruptions. The
// error's text is the system's reason alone.
[[nodiscard]] Status WriteAll(int fd, std::string_view data);

}  // namespace tellam::platform::fs
