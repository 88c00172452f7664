#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tellam::base {

// Reads a duration written as a signed sequence of decimal numbers, each with
// an optional fraction and a unit ("300ms", "-1.5h", "2h45m"); units are "ns",
// "us" (or "µs"), "ms", "s", "m" and "h". "0" alone is zero. Anything else,
// a bare number included, and a value beyond the range, gives nullopt.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text);

}  // namespace tellam::base
