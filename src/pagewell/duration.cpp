/*
 * Converts between duration texts and nanoseconds. parseDuration adds up number and unit pairs in
 * unsigned 64-bit arithmetic, checks each step against the signed maximum and applies the sign
 * last. formatDuration goes the other way, choosing one small unit below a second and hours,
 * minutes and seconds from there on, with Fraction supplying the decimals.
 */
#include "pagewell/duration.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace tellam::pagewell {
namespace {

// Both code points for the micro sign are read, though formatDuration writes only U+00B5.
constexpr std::pair<std::string_view, uint64_t> kUnits[] = {
    {"ns", 1},
    {"us", 1'000},
    {"\xC2\xB5s", 1'000},  // µs, U+00B5
    {"\xCE\xBCs", 1'000},  // μs, U+03BC
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits after a number's point, trimmed of trailing zeros: ".5" for 500
// of 1000.
std::string Fraction(uint64_t rest, uint64_t unit) {
    std::string digits;
    // Walks the unit's decimal places from the top, so leading zeros survive: 50 of 1000 gives
    // "050", then ".05".
    for (uint64_t u = unit / 10; u > 0; u /= 10) {
        digits += static_cast<char>('0' + (rest / u) % 10);
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits.empty() ? std::string() : "." + digits;
}

}  // namespace

std::optional<std::chrono::nanoseconds> parseDuration(std::string_view s) {
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    bool negative = false;
    // The sign is allowed once, in front, and covers the whole sum: "-1m30s" is minus 90 seconds.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s == "0") return std::chrono::nanoseconds(0);
    if (s.empty()) return std::nullopt;
    uint64_t total = 0;
    while (!s.empty()) {
        if (!IsDigit(s[0]) && s[0] != '.') return std::nullopt;
        uint64_t whole = 0;
        bool wholeOverflow = false;
        std::size_t i = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i) {
            // Up to this bound, ten times the number plus 9 still fits. Past it the value may
            // wrap, so the flag is kept and the text refused once the digits are consumed.
            if (whole > (kMax - 9) / 10) wholeOverflow = true;
            whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
        }
        const bool hadWhole = i > 0;
        uint64_t frac = 0;
        uint64_t scale = 1;
        bool hadFrac = false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            for (; i < s.size() && IsDigit(s[i]); ++i) {
                hadFrac = true;
                if (scale <= kMax / 10) {  // digits past what a nanosecond can hold are dropped
                    frac = frac * 10 + static_cast<uint64_t>(s[i] - '0');
                    scale *= 10;
                }
            }
        }
        if (!hadWhole && !hadFrac) return std::nullopt;
        if (wholeOverflow) return std::nullopt;
        s.remove_prefix(i);
        std::size_t unitLen = 0;
        while (unitLen < s.size() && s[unitLen] != '.' && !IsDigit(s[unitLen])) ++unitLen;
        // The unit runs to the next digit or point and must match a whole name, so "1m30s" splits
        // after "m". In "1.2.3s" the unit after "1.2" is empty and the text is refused.
        const std::string_view unitText = s.substr(0, unitLen);
        uint64_t unit = 0;
        for (const auto& [name, value] : kUnits) {
            if (name == unitText) unit = value;
        }
        if (unit == 0) return std::nullopt;
        s.remove_prefix(unitLen);
        if (whole > kMax / unit) return std::nullopt;
        uint64_t part = whole * unit;
        if (frac > 0) {
            // The product can exceed 64 bits, hence long double. For "2.5s" frac is 5 and scale
            // 10, which adds 500,000,000 to the 2,000,000,000 of the whole part.
            const long double extra = static_cast<long double>(frac) * static_cast<long double>(unit) /
                                      static_cast<long double>(scale);
            part += static_cast<uint64_t>(extra);
            if (part > kMax) return std::nullopt;
        }
        total += part;
        // Both addends are at most kMax, so the unsigned sum cannot wrap before this check.
        if (total > kMax) return std::nullopt;
    }
    const int64_t ns = static_cast<int64_t>(total);
    return std::chrono::nanoseconds(negative ? -ns : ns);
}

std::string formatDuration(std::chrono::nanoseconds d) {
    int64_t ns = d.count();
    if (ns == 0) return "0s";
    std::string sign;
    // The most negative value has no positive twin; one nanosecond off is
    // nothing a time-out text would show.
    if (ns < 0) {
        sign = "-";
        ns = ns == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -ns;
    }
    const auto u = static_cast<uint64_t>(ns);
    if (u < 1'000) return sign + std::to_string(u) + "ns";
    if (u < 1'000'000) return sign + std::to_string(u / 1'000) + Fraction(u % 1'000, 1'000) + "\xC2\xB5s";
    if (u < 1'000'000'000) return sign + std::to_string(u / 1'000'000) + Fraction(u % 1'000'000, 1'000'000) + "ms";
    const uint64_t hours = u / 3'600'000'000'000;
    const uint64_t minutes = (u / 60'000'000'000) % 60;
    // Still in nanoseconds: 90s leaves one minute and 30,000,000,000 here, giving "1m30s".
    const uint64_t secs = u % 60'000'000'000;
    std::string out = sign;
    if (hours > 0) out += std::to_string(hours) + "h";
    // Zero minutes are kept after hours, so 3600s reads "1h0m0s".
    if (hours > 0 || minutes > 0) out += std::to_string(minutes) + "m";
    out += std::to_string(secs / 1'000'000'000) + Fraction(secs % 1'000'000'000, 1'000'000'000) + "s";
    return out;
}

}  // namespace tellam::pagewell
