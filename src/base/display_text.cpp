/*
 * Turns amounts in fen and points in time into display text, the former by integer division, the
 * latter through calendar fields in the process's local zone.
 */
#include "base/display_text.h"

#include <ctime>

#include <fmt/format.h>

namespace tellam::base {

namespace {

std::tm Local(std::chrono::system_clock::time_point t) {
    // Rounding down, not toward zero, keeps a fractional time before 1970 in the second it belongs
    // to.
    const std::time_t s = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(t));
    std::tm tm{};
    ::localtime_r(&s, &tm);
    return tm;
}

}  // namespace

std::string FormatYuan(int64_t fen) {
    // The magnitude as unsigned, so that the most negative amount has one too.
    const bool negative = fen < 0;
    // Unsigned wraparound gives the magnitude: for -5, 0 - (2^64 - 5) is 5, printed as 0 and 05.
    const uint64_t m = negative ? uint64_t{0} - static_cast<uint64_t>(fen) : static_cast<uint64_t>(fen);
    return fmt::format("{}{}.{:02}", negative ? "-" : "", m / 100, m % 100);
}

std::string FormatLocalMinute(std::chrono::system_clock::time_point t) {
    const std::tm tm = Local(t);
    // tm_year counts from 1900 and tm_mon from 0.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min);
}

std::string FormatLocalSecond(std::chrono::system_clock::time_point t) {
    const std::tm tm = Local(t);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace tellam::base
