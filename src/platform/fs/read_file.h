#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/error.h"

namespace tellam::platform::fs {

inline const Error ErrNotAFile = Error::New("不是普通文件");
inline const Error ErrFileTooLarge = Error::New("文件过大");

// Whether the last part of the path may be a symbolic link.
enum class FollowLinks { Yes, No };

// The whole of a regular file of at most `max_bytes`, read without ever
// holding more than that and one byte: the size is taken from the opened
// file first, and the read is bounded besides, in case the file grows
// meanwhile. Opened without blocking, so that a FIFO cannot hang the call.
// Fails with ErrNotAFile for anything but a regular file, ErrFileTooLarge
// past the limit, and the system's reason (with the call's name) otherwise.
[[nodiscard]] Result<std::string> ReadFileBounded(const std::filesystem::path& path, std::size_t max_bytes,
                                                  FollowLinks follow = FollowLinks::Yes);

}  // namespace tellam::platform::fs
