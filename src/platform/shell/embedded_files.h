#pragma once

#include <cstddef>
#include <string_view>

namespace tellam::platform::shell {

// One file compiled into the program (see cmake/embed.cmake).
struct EmbeddedFile {
    std::string_view path;  // "/index.html"
    std::string_view data;
};

struct EmbeddedBundle {
    const EmbeddedFile* files = nullptr;
    std::size_t count = 0;

    const EmbeddedFile* begin() const { return files; }
    const EmbeddedFile* end() const { return files + count; }
    // The file at `path` ("/index.html"), or null.
    const EmbeddedFile* Find(std::string_view path) const;
};

}  // namespace tellam::platform::shell
