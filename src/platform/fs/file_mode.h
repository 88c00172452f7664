#pragma once

#include <filesystem>

#include "base/error.h"

namespace tellam::platform::fs {

// Takes the group's and others' permission bits off `path` (a file or a
// folder, never followed through a symbolic link). True when there were any
// to take off; false when the mode was narrow already or `path` is missing
// or a link.
[[nodiscard]] Result<bool> NarrowToOwner(const std::filesystem::path& path);

// Creates `path` as an empty file with mode 0600 when it is missing. An
// existing file is left as it is.
[[nodiscard]] Status CreatePrivateFile(const std::filesystem::path& path);

}  // namespace tellam::platform::fs
