#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tellam::infra::sysinfo::detail {

// Calls `fn(key, value)` for every "key<sep>value" line of `text`, both
// trimmed of blanks; lines without the separator are skipped.
void ForEachEntry(std::string_view text, char sep,
                  const std::function<void(std::string_view key, std::string_view value)>& fn);

// The whole file, or the empty text when it cannot be read.
std::string ReadOrEmpty(const char* path);

}  // namespace tellam::infra::sysinfo::detail
