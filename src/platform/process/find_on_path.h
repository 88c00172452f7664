#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tellam::platform::process {

// The first executable regular file called `name` in the folders of
// `searchPath` (a PATH value), or nothing. Only absolute folders count: an
// empty or relative element would make the working folder decide.
std::optional<std::filesystem::path> FindOnPath(std::string_view name, std::string_view searchPath);

}  // namespace tellam::platform::process
