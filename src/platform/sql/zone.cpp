/*
 * Converts instants to calendar times and stored text and back, either in the machine's zone or at
 * a fixed offset from UTC. Both directions go through whole seconds since 1970 plus a nanosecond
 * part that is never negative, also before 1970. The machine's zone is left to the C library,
 * whose zone settings are the only state shared between calls; fixed offsets are computed here
 * with chrono's calendar. Text is written with its offset, so reading it back does not depend on
 * the zone the machine has by then.
 */
#include "platform/sql/zone.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace tellam::platform::sql {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr int64_t kNanosPerSecond = 1'000'000'000;
// The range of seconds whose nanosecond count fits a TimePoint.
constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / kNanosPerSecond - 1;

// POSIX does not require localtime_r to read the zone settings itself, so they are loaded before
// its first use. This happens once per process: a TZ changed later is not picked up here.
void EnsureTzset() {
    static std::once_flag once;
    std::call_once(once, [] { ::tzset(); });
}

// Days since 1970-01-01, negative before it. The month must be 1 to 12, as chrono leaves the
// conversion of others unspecified; ParseStoredTime checks the date before it gets here.
int64_t DaysFromCivil(int y, int m, int d) {
    using namespace std::chrono;
    return sys_days(year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)})
        .time_since_epoch()
        .count();
}

// `local_secs` already includes the offset; `offset` is only recorded in the result.
CivilTime CivilFromSeconds(int64_t local_secs, uint32_t nanos, int offset) {
    using namespace std::chrono;
    int64_t days = local_secs / 86400;
    int64_t rem = local_secs % 86400;
    // Division truncates toward zero, but the day must be rounded down: -1 gives day 0 and
    // remainder -1, corrected to day -1 and 86,399, which is 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    CivilTime c;
    c.year = static_cast<int>(ymd.year());
    c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    c.hour = static_cast<int>(rem / 3600);
    c.minute = static_cast<int>(rem / 60 % 60);
    c.second = static_cast<int>(rem % 60);
    c.nanos = nanos;
    c.offsetSeconds = offset;
    return c;
}

// Saturates instead of overflowing the multiplication. The second taken off kMaxSeconds leaves
// room for adding `nanos`.
TimePoint FromSeconds(int64_t secs, uint32_t nanos) {
    if (secs > kMaxSeconds) return TimePoint::max();
    if (secs < -kMaxSeconds) return TimePoint::min();
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(nanoseconds(secs * kNanosPerSecond + nanos)));
}

void SplitTime(TimePoint t, int64_t& secs, uint32_t& nanos) {
    int64_t ns = std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
    secs = ns / kNanosPerSecond;
    int64_t rem = ns % kNanosPerSecond;
    // Rounds down, so that the nanoseconds count forward from the second also before 1970: -1 ns
    // becomes second -1 and 999,999,999 ns.
    if (rem < 0) {
        rem += kNanosPerSecond;
        --secs;
    }
    nanos = static_cast<uint32_t>(rem);
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A small cursor over time text.
struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool End() const { return i >= s.size(); }
    bool Peek(char c) const { return i < s.size() && s[i] == c; }
    bool Take(char c) {
        if (!Peek(c)) return false;
        ++i;
        return true;
    }
    // Reads exactly `n` digits or fails with the cursor and `out` untouched. No sign or space is
    // accepted.
    bool Digits(size_t n, int& out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += n;
        out = v;
        return true;
    }
};

// "+08:00", "+0800", "+08" or "Z" at the cursor; false for anything else.
bool ParseOffset(Cursor& c, int& offset) {
    if (c.Take('Z') || c.Take('z')) {
        offset = 0;
        return true;
    }
    int sign = 0;
    if (c.Take('+')) sign = 1;
    else if (c.Take('-')) sign = -1;
    else return false;
    int hh = 0, mm = 0;
    if (!c.Digits(2, hh)) return false;
    // Without a colon, minutes may be missing only at the end of the text: "+08" is read, "+08 "
    // is not. "-03:30" gives -(3 * 3600 + 30 * 60) = -12,600.
    if (c.Take(':')) {
        if (!c.Digits(2, mm)) return false;
    } else if (!c.End()) {
        if (!c.Digits(2, mm)) return false;
    }
    if (hh > 23 || mm > 59) return false;
    offset = sign * (hh * 3600 + mm * 60);
    return true;
}

}  // namespace

// The zero offset matters for Local too: FromCivil subtracts it when mktime fails.
Zone Zone::Local() { return Zone(Kind::Local, 0); }
Zone Zone::UTC() { return Zone(Kind::Fixed, 0); }
Zone Zone::Fixed(std::chrono::seconds offset) { return Zone(Kind::Fixed, static_cast<int>(offset.count())); }

// Looks where the C library does first, at TZ, then at the system's files; empty when none names a
// zone. ":/usr/share/zoneinfo/Asia/Shanghai" becomes "Asia/Shanghai", while a TZ without the
// marker is returned as it stands, less a leading colon.
std::string MachineZoneName() {
    constexpr std::string_view kMarker = "zoneinfo/";
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        std::string_view v(tz);
        if (v.front() == ':') v.remove_prefix(1);
        if (auto p = v.find(kMarker); p != std::string_view::npos) v.remove_prefix(p + kMarker.size());
        return std::string(v);
    }
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        std::string t = target.string();
        if (auto p = t.find(kMarker); p != std::string::npos) return t.substr(p + kMarker.size());
    }
    std::ifstream in("/etc/timezone");
    std::string line;
    if (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        return line;
    }
    return {};
}

Result<Zone> Zone::Parse(std::string_view name) {
    if (IEquals(name, "local")) return Local();
    for (std::string_view utc : {"", "utc", "etc/utc", "gmt", "etc/gmt", "z"}) {
        if (IEquals(name, utc)) return UTC();
    }
    if (!name.empty() && (name.front() == '+' || name.front() == '-')) {
        Cursor c{name};
        int offset = 0;
        if (ParseOffset(c, offset) && c.End()) return Fixed(seconds(offset));
    }
    // A named zone is accepted only when it is the machine's, since localtime_r and mktime know no
    // other. Unlike the names above, it must match in case.
    std::string machine = MachineZoneName();
    if (!machine.empty() && name == machine) return Local();
    return Fail(fmt::format(
        "不支持的时区 \"{}\"：只能使用 Local（本机时区）、UTC、本机时区的名称{}或固定偏移（如 +08:00）", name,
        machine.empty() ? std::string() : "（" + machine + "）"));
}

CivilTime Zone::ToCivil(TimePoint t) const {
    int64_t secs = 0;
    uint32_t nanos = 0;
    SplitTime(t, secs, nanos);
    if (kind_ == Kind::Local) {
        EnsureTzset();
        std::time_t tt = static_cast<std::time_t>(secs);
        std::tm tm{};
        if (::localtime_r(&tt, &tm) != nullptr) {
            CivilTime c;
            c.year = tm.tm_year + 1900;
            c.month = tm.tm_mon + 1;
            c.day = tm.tm_mday;
            c.hour = tm.tm_hour;
            c.minute = tm.tm_min;
            c.second = tm.tm_sec;
            c.nanos = nanos;
            c.offsetSeconds = static_cast<int>(tm.tm_gmtoff);
            return c;
        }
        // When the C library cannot represent the time, it is given in UTC, with offset 0 to say
        // so.
        return CivilFromSeconds(secs, nanos, 0);
    }
    return CivilFromSeconds(secs + offset_, nanos, offset_);
}

// Goes by this zone alone: `c.offsetSeconds` is ignored.
TimePoint Zone::FromCivil(const CivilTime& c) const {
    if (kind_ == Kind::Local) {
        EnsureTzset();
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        // Lets mktime find out whether summer time applies at that date.
        tm.tm_isdst = -1;
        // -1 is both mktime's failure and a valid result, the last second before 1970 in UTC.
        // Clearing errno first tells them apart.
        errno = 0;
        std::time_t tt = std::mktime(&tm);
        if (tt != static_cast<std::time_t>(-1) || errno == 0) return FromSeconds(static_cast<int64_t>(tt), c.nanos);
    }
    int64_t secs = DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    return FromSeconds(secs - offset_, c.nanos);
}

std::string FormatStoredTime(TimePoint t) {
    CivilTime c = Zone::Local().ToCivil(t);
    // The layout has no room for seconds in the offset (historic local mean
    // times have them): such instants are written in UTC instead.
    if (c.offsetSeconds % 60 != 0) c = Zone::UTC().ToCivil(t);
    std::string out = fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                                  c.minute, c.second);
    if (c.nanos != 0) {
        // Padded to nine digits to keep leading zeros: 5,000,000 ns is "005000000", cut to ".005".
        // The trimming ends because `nanos` is not zero.
        std::string frac = fmt::format("{:09d}", c.nanos);
        while (frac.back() == '0') frac.pop_back();
        out += '.';
        out += frac;
    }
    int off = c.offsetSeconds;
    // The sign is taken off before dividing, or -1,800 would lose it in the hours, which are 0; it
    // is written "-00:30".
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    out += fmt::format("{}{:02d}:{:02d}", sign, off / 3600, off / 60 % 60);
    return out;
}

// Accepts a date alone, or with a time whose seconds, fraction and offset may be missing. `out` is
// set only on success.
bool ParseStoredTime(std::string_view text, TimePoint& out) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    Cursor c{text};
    CivilTime t;
    if (!c.Digits(4, t.year) || !c.Take('-') || !c.Digits(2, t.month) || !c.Take('-') || !c.Digits(2, t.day)) {
        return false;
    }
    {
        using namespace std::chrono;
        // Refuses dates the calendar lacks, such as 2023-02-29, which two-digit fields let
        // through.
        if (!year_month_day(year{t.year}, month{static_cast<unsigned>(t.month)}, day{static_cast<unsigned>(t.day)})
                 .ok()) {
            return false;
        }
    }
    // Unset means the text named no offset and is read in the machine's zone; "Z" sets it to 0,
    // which is UTC.
    std::optional<int> offset;
    if (!c.End()) {
        if (!c.Take(' ') && !c.Take('T')) return false;
        if (!c.Digits(2, t.hour) || !c.Take(':') || !c.Digits(2, t.minute)) return false;
        if (c.Take(':')) {
            if (!c.Digits(2, t.second)) return false;
            if (c.Take('.')) {
                uint32_t nanos = 0;
                size_t digits = 0;
                while (!c.End() && text[c.i] >= '0' && text[c.i] <= '9') {
                    // Digits past the ninth are read over and dropped, not rounded.
                    if (digits < 9) {
                        nanos = nanos * 10 + static_cast<uint32_t>(text[c.i] - '0');
                        ++digits;
                    }
                    ++c.i;
                }
                if (digits == 0) return false;
                // Scales to nanoseconds: ".25" gives 25 after two digits, then seven more zeros
                // make 250,000,000.
                for (; digits < 9; ++digits) nanos *= 10;
                t.nanos = nanos;
            }
        }
        if (t.hour > 23 || t.minute > 59 || t.second > 60) return false;
        if (t.second == 60) t.second = 59;  // a leap second reads as the second before it
        c.Take(' ');
        if (!c.End()) {
            int off = 0;
            if (!ParseOffset(c, off) || !c.End()) return false;
            offset = off;
        }
    }
    out = offset ? Zone::Fixed(seconds(*offset)).FromCivil(t) : Zone::Local().FromCivil(t);
    return true;
}

}  // namespace tellam::platform::sql
