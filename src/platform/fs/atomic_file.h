#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace tellam::platform::fs {

// Permission bits for files the program owns.
enum class FileMode : unsigned {
    Private = 0600,  // everything in the data folder: accounts, sessions, uploads
    Shared = 0644,   // files other programs read, such as the autostart entry
};

// Permission bits for folders the program creates.
enum class DirMode : unsigned {
    Private = 0700,  // the data folder and everything below it
    Shared = 0755,   // folders of the desktop that other programs read
};

// Writes `data` to `path` so that a reader sees either the old file or the
// whole new one: a temporary file in the same folder is written, flushed to
// disk, closed and renamed over the target. The folder must exist.
[[nodiscard]] Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                                     FileMode mode);

// The step at which an atomic write failed, for callers that word each
// failure in their own terms. The error's cause is the system's own error.
enum class WriteStage { None, Create, Write, Sync, Close, Rename };
[[nodiscard]] Status WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                                     FileMode mode, WriteStage& failed);

// Like WriteFileAtomic, but only ever creates `path`, never replaces it: when
// a file is already there at the final step, the write fails with an error
// for which IsAlreadyExists holds and the existing file is left as it was.
// The check and the rename are one step, so a file that appears while the
// data is being written is never overwritten either.
[[nodiscard]] Status CreateFileAtomic(const std::filesystem::path& path, std::string_view data, FileMode mode,
                                      WriteStage& failed);

// Whether `err` came from CreateFileAtomic finding its target already there.
bool IsAlreadyExists(const Error& err);

// Creates `dir` and its parents with `mode` where missing; folders already
// there keep theirs.
[[nodiscard]] Status EnsureDir(const std::filesystem::path& dir, DirMode mode = DirMode::Private);

// Whether `name` is the name of one of the temporary files an atomic write
// makes ("<target>.tmp-<digits>"); a kill during the write leaves it behind.
bool IsAtomicWriteTemporary(std::string_view name);

// Reads a whole file. A missing file fails with an error whose errno is ENOENT
// (see IsNotFound).
[[nodiscard]] Result<std::string> ReadFile(const std::filesystem::path& path);

// Whether `err` came from a file or folder that does not exist.
bool IsNotFound(const Error& err);

// Test hook: the stage at which the next atomic writes fail, to exercise each
// failure path of the callers. Cleared by passing WriteFault::None.
enum class WriteFault { None, Create, Write, Sync, Rename };
void SetWriteFaultForTesting(WriteFault fault);

}  // namespace tellam::platform::fs
