#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::base {

// A point in time as the pages receive it: RFC 3339 in local time with the
// zone offset, the fraction of the second only when it is not zero (up to
// nine digits, trailing zeros dropped): "2024-05-01T10:20:30.5+08:00".
std::string FormatTimeText(std::chrono::system_clock::time_point t);

// Reads RFC 3339 text ("Z" or a numeric offset, optional fraction);
// nullopt when the text is not of that form.
std::optional<std::chrono::system_clock::time_point> ParseTimeText(std::string_view text);

}  // namespace tellam::base
