#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tellam::controller {

// The record id a row context menu's data carries, as the pages attach it:
// decimal digits only, not 0. Anything else (signs, spaces, letters, a value
// beyond 64 bits) is no id.
inline std::optional<uint64_t> RowMenuID(std::string_view text) {
    uint64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
    return id;
}

}  // namespace tellam::controller
