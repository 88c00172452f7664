#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tellam::base {

// What a duration text may hold beyond its numbers and units. The settings
// take every form below; the database connection strings keep the narrower
// one their client has always read.
struct DurationSyntax {
    bool sign = true;          // a leading '+' or '-'
    bool greekMu = true;      // "μs" (U+03BC) beside "µs" (U+00B5)
    int fractionDigits = 19;  // fraction digits that count; later ones are read and dropped
};

// Reads a duration written as a signed sequence of decimal numbers, each with
// an optional fraction and a unit ("300ms", "-1.5h", "2h45m"); units are "ns",
// "us" (or "µs"), "ms", "s", "m" and "h". "0" alone is zero. Anything else,
// a bare number included, and a value beyond the range, gives nullopt.
std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view text, const DurationSyntax& syntax = {});

}  // namespace tellam::base
