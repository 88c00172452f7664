#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace tellam::platform::shell {

// Hands a web address or a local file to the desktop's default program.
class Opener {
public:
    virtual ~Opener() = default;
    // Only http, https and mailto addresses; anything else is refused.
    [[nodiscard]] virtual Status OpenURL(std::string_view url) = 0;
    // An existing local file or folder.
    [[nodiscard]] virtual Status OpenPath(const std::filesystem::path& path) = 0;
};

// The checks both backends apply before opening anything.
[[nodiscard]] Status CheckExternalURL(std::string_view url);
[[nodiscard]] Status CheckExternalPath(const std::filesystem::path& path);

}  // namespace tellam::platform::shell
