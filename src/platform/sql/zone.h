#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/sql/value.h"

namespace tellam::platform::sql {

// A wall-clock date and time with nanoseconds, and the offset from UTC that
// applied to it.
struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    uint32_t nanos = 0;
    int offsetSeconds = 0;
};

// The time zone in which date-times without an offset are read and written:
// the machine's own zone, UTC, or a fixed offset. Named zones of the
// time-zone database other than the machine's own are not supported: the C
// library converts only through the process-wide TZ, which a library must
// not change.
class Zone {
public:
    static Zone Local();
    static Zone UTC();
    static Zone Fixed(std::chrono::seconds offset);

    // "Local" (any letter case), "UTC", "Etc/UTC", "GMT", "+08:00", "-0530",
    // or the name of the machine's own zone (its TZ or /etc/localtime).
    [[nodiscard]] static Result<Zone> Parse(std::string_view name);

    CivilTime ToCivil(TimePoint t) const;
    // The instant of a wall-clock time in this zone (nanos kept; the offset
    // field is ignored).
    TimePoint FromCivil(const CivilTime& c) const;

    bool operator==(const Zone&) const = default;

private:
    enum class Kind { Local, Fixed };
    Zone(Kind k, int offset) : kind_(k), offset_(offset) {}
    Kind kind_;
    int offset_;
};

// The name of the machine's time zone in the time-zone database
// ("Asia/Shanghai"), or empty when it cannot be told.
std::string MachineZoneName();

// Stored time text: "YYYY-MM-DD HH:MM:SS[.fraction]±HH:MM" in the machine's
// local zone, the fraction with up to nine digits and no trailing zeros. It
// sorts as text in time order (for one offset) and SQLite's date functions
// read it.
std::string FormatStoredTime(TimePoint t);

// Reads stored time text back: the layout above, also with a 'T' separator,
// "Z" or a "±HHMM" offset, without seconds or fraction, or a date alone. A
// text without an offset is a local time. False when it is no time.
bool ParseStoredTime(std::string_view text, TimePoint& out);

}  // namespace tellam::platform::sql
