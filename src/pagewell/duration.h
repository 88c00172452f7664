#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::pagewell {

// Reads a duration the way the option `--timeout` is read: a signed sequence
// of decimal numbers, each with an optional fraction and a unit ("ns", "us",
// "µs", "ms", "s", "m", "h"), "0" alone being zero; nothing for anything else
// or a value out of range.
std::optional<std::chrono::nanoseconds> parseDuration(std::string_view text);

// A duration as hours, minutes and seconds with unit letters and no leading
// zero units ("1m0s", "1m30s", "45s", "2.5s", "1h0m0s"); below one second in
// the largest unit that keeps a whole number in front ("750ms", "1.5µs").
std::string formatDuration(std::chrono::nanoseconds d);

}  // namespace tellam::pagewell
