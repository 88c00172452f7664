#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "base/context.h"
#include "base/error.h"

namespace tellam::platform::sql {

// A cancelled copy (the caller's stop token was triggered) ends with
// base::ErrCanceled, as every cancelled operation does.

// How a copy waits for a database that is busy: each connection waits up to
// `busyTimeout` for a lock, then one whole-database step per attempt,
// `pause` between attempts, at most `attempts` of them.
struct BackupRetry {
    int attempts = 4000;
    std::chrono::milliseconds pause{5};
    std::chrono::milliseconds busyTimeout{30000};
};

// Copies the whole "main" database of `sourceTarget` into `destTarget` with
// the engine's online backup, on two connections of its own outside every
// pool. Both targets are opened as the program opens its files (a "file:" URI
// with the cipher parameters for an encrypted file); they may hold the key,
// which never reaches an error text. Every attempt copies all pages in one
// step; a busy or locked database is tried again after the pause. The copy is
// finished and both connections closed on every way out; a copy that did not
// complete leaves the destination as it was (the engine rolls its write back).
[[nodiscard]] Status OnlineBackup(const std::string& destTarget, const std::string& sourceTarget,
                                  std::stop_token stop, const BackupRetry& retry = {});

}  // namespace tellam::platform::sql
