#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tellam::base {

// How much of the second's fraction a time text carries.
enum class TimeFraction {
    Trimmed,  // up to nine digits, trailing zeros dropped, none when zero
    Millis,   // always three digits (the log's form)
    None,     // whole seconds only
};

// A point in time as RFC 3339 text in local time with the zone offset ("Z"
// when local time is UTC): "2024-05-01T10:20:30.5+08:00" as the pages
// receive it, "2024-05-01T10:20:30.500+08:00" in the log.
std::string FormatTimeText(std::chrono::system_clock::time_point t, TimeFraction fraction = TimeFraction::Trimmed);

// Reads RFC 3339 text ("Z" or a numeric offset, optional fraction) the way
// the pages may send it: 't' or a space may stand for 'T', 'z' for 'Z', a
// fraction may run past nine digits (the rest is dropped); nullopt when the
// text is not of that form.
std::optional<std::chrono::system_clock::time_point> ParseTimeText(std::string_view text);

// The text that stands for the zero time point in files the program writes.
inline constexpr std::string_view kZeroTimeText = "0001-01-01T00:00:00Z";

// Reads RFC 3339 text the way the program writes it into its own files:
// only 'T' and 'Z', at most nine fraction digits, a date that exists, seconds
// up to 59, an offset up to 23:59, and an instant a time point can hold
// (about the years 1678 to 2262); kZeroTimeText gives the zero time point.
std::optional<std::chrono::system_clock::time_point> ParseTimeTextStrict(std::string_view text);

}  // namespace tellam::base
