#pragma once

#include <filesystem>

#include "base/error.h"

namespace tellam::platform::shell {

// The per-user runtime folder for sockets and locks: $XDG_RUNTIME_DIR when
// set, else a folder of the user's own under /tmp ("tellam-<uid>"), created
// with mode 0700. A fallback folder that is a link, belongs to someone else
// or is open to others is refused, since another user could then pose as
// the running program.
[[nodiscard]] Result<std::filesystem::path> RuntimeDir();

}  // namespace tellam::platform::shell
