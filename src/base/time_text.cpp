/*
 * Turns time points into RFC 3339 text and back. Both parsers go through Read, which checks the
 * first 19 characters by position, then walks the optional fraction and the zone, and computes the
 * instant with its own calendar arithmetic. Writing depends on the process's local time zone
 * through localtime_r, while reading takes the offset from the text alone.
 */
#include "base/time_text.h"

#include <fmt/format.h>

#include <ctime>
#include <limits>

namespace tellam::base {

namespace {

using Clock = std::chrono::system_clock;

// Seconds since 1970 of the zero time point's text, kZeroTimeText.
constexpr int64_t kZeroTimeUnix = -62135596800;

// Reads exactly `n` digits at `pos`. Text that ends too early gives false, so a caller need not
// check the length first; after false, `out` is not to be used.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from 1 March, which puts the leap day last and moves January and February
    // into the year before. 1970-01-01 gives y = 1969, era 4, yoe 369, doy 306 and doe 135080, and
    // 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Rounds down for negative years too: January of year 0 has y = -1 and needs era -1 with yoe
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table; Read checks that before it calls.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The one reader behind both readings; `strict` selects the program's own
// form over the pages' looser one.
std::optional<Clock::time_point> Read(std::string_view s, bool strict) {
    const auto separator = [strict](char c) { return c == 'T' || (!strict && (c == 't' || c == ' ')); };
    int y, mo, d, h, mi, se;
    // The size test comes before the first s[...], and || stops at the first failure, so no index
    // passes the end.
    if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) || s[7] != '-' ||
        !Digits(s, 8, 2, d) || !separator(s[10]) || !Digits(s, 11, 2, h) || s[13] != ':' ||
        !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se)) {
        return std::nullopt;
    }
    // The looser reading lets day 30 of February and second 60 through, and the sum below carries
    // them over: 2024-02-30 becomes 1 March, 10:20:60 becomes 10:21:00.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    if (strict && (d > DaysInMonth(y, mo) || se > 59)) return std::nullopt;
    size_t pos = 19;
    int64_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (digits < 9) nanos = nanos * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0 || (strict && digits > 9)) return std::nullopt;
        // Scales a short fraction to nanoseconds: ".5" reads as 5 with one digit, and eight
        // multiplications make it 500000000.
        for (int i = digits; i < 9; ++i) nanos *= 10;
    }
    int64_t offset = 0;
    if (pos < s.size() && (s[pos] == 'Z' || (!strict && s[pos] == 'z'))) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        if (!Digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !Digits(s, pos + 4, 2, om)) {
            return std::nullopt;
        }
        if (strict && (oh > 23 || om > 59)) return std::nullopt;
        offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is taken away: 10:20:30+08:00 less 28800
    // seconds is 02:20:30 UTC.
    const int64_t secs = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se - offset;
    if (strict) {
        // Has to come before the range test, which would refuse the year 1. The result equals the
        // 1970 epoch, so both texts read as the same time point.
        if (secs == kZeroTimeUnix && nanos == 0) return Clock::time_point{};
        // A time point counts nanoseconds in 64 bits.
        constexpr int64_t kMaxSecs = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
        if (secs > kMaxSecs || secs < -kMaxSecs) return std::nullopt;
    }
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs) +
                                                                         std::chrono::nanoseconds(nanos)));
}

}  // namespace

std::string FormatTimeText(Clock::time_point t, TimeFraction fraction) {
    // Rounding down keeps the fraction from going negative: -250 ms is second -1 plus 750 ms.
    auto secs = std::chrono::floor<std::chrono::seconds>(t);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(t - secs).count();
    std::time_t tt = Clock::to_time_t(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    switch (fraction) {
        case TimeFraction::Trimmed:
            if (nanos != 0) {
                // The leading zeros carry the value: 5 ms is "005000000" and then "005", whereas a
                // bare "5" would mean half a second.
                std::string frac = fmt::format("{:09}", nanos);
                while (!frac.empty() && frac.back() == '0') frac.pop_back();
                out += "." + frac;
            }
            break;
        case TimeFraction::Millis: out += fmt::format(".{:03}", nanos / 1'000'000); break;
        case TimeFraction::None: break;
    }
    long off = tm.tm_gmtoff;
    if (off == 0) {
        out += "Z";
    } else {
        char sign = off < 0 ? '-' : '+';
        // The sign is already kept, so the divisions work on a positive number: -12600 gives
        // "-03:30".
        if (off < 0) off = -off;
        out += fmt::format("{}{:02}:{:02}", sign, off / 3600, (off % 3600) / 60);
    }
    return out;
}

std::optional<Clock::time_point> ParseTimeText(std::string_view s) { return Read(s, false); }

std::optional<Clock::time_point> ParseTimeTextStrict(std::string_view s) { return Read(s, true); }

}  // namespace tellam::base
