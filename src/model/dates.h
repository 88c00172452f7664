#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"

namespace tellam::model {

// The same alias as the record layouts' (record_layout.h), so that a unit may
// use both.
using TimePoint = std::chrono::system_clock::time_point;

// Calendar dates are held as the first instant of the day in local time
// (local midnight). Every function here works in the process's local zone
// (TZ), which is the zone the shop's day boundaries follow.

// Local midnight of the calendar day that `t` falls on locally; 23:59:59.999
// stays on its own day.
TimePoint NormalizeDate(TimePoint t);

// Local midnight of today, by `clock` or by the `now` given.
TimePoint Today(const base::Clock& clock);
TimePoint Today(TimePoint now);

// The date `months` calendar months after (before, when negative) the local
// date of `t`, the day of month clamped to the length of the target month,
// at local midnight; the time of day of `t` is dropped.
TimePoint AddCalendarMonthsClamped(TimePoint t, int months);

inline const Error ErrDateOutOfRange = Error::New("日期超出可记录的范围（1678 至 2261 年）");

// Local midnight of the date `days` calendar days after (before, when
// negative) the local date of `t`; the time of day of `t` is dropped.
// ErrDateOutOfRange when that date lies outside the years a time point holds.
[[nodiscard]] Result<TimePoint> AddCalendarDays(TimePoint t, int64_t days);

// Whole calendar days from the local date of `from` to the local date of
// `to`, negative when `to` is the earlier; the times of day do not count.
int64_t CalendarDaysBetween(TimePoint from, TimePoint to);

// Number of days of `month` (1 to 12) in `year`, leap years counted.
int DaysInMonth(int year, int month);

// Local midnight of year/month/day, which must name a real date. Where a
// clock change skips midnight, the first instant the day has.
TimePoint LocalMidnight(int year, int month, int day);

inline const Error ErrInvalidDate = Error::New("日期格式不正确，应为有效的年-月-日（YYYY-MM-DD）");

// Reads a date as it crosses the page boundary: exactly "YYYY-MM-DD" with a
// real month and day, in a year from 1678 to 2261 (what a time point can
// hold); the result is that day's local midnight.
[[nodiscard]] Result<TimePoint> ParseDate(std::string_view text);

// The local calendar date of `t` as "YYYY-MM-DD".
std::string FormatDate(TimePoint t);

}  // namespace tellam::model
