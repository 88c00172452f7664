/*
 * Checks the calendar functions against the process's real time zone rules. Tests that depend on
 * clock changes set TZ through ScopedZone first and build their dates afterwards, since a date's
 * midnight is computed in the zone then in force. Results are compared as wall-clock text, so that
 * a wrong hour shows as well as a wrong day. TZ belongs to the whole process, so these tests must
 * not run in parallel threads.
 */
#include "model/dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tellam::model {
namespace {

using namespace std::chrono_literals;

// Switches the process's local zone for one test and restores it afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // Copied into a string, because the pointer getenv returns may not survive the setenv
        // below.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        // An unset TZ is put back as unset, since an empty one is a different setting.
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// Only for text that is a valid date; the result depends on the zone at the time of the call.
TimePoint Date(std::string_view text) { return ParseDate(text).value(); }

// The local wall-clock time of `t` as "YYYY-MM-DD HH:MM:SS".
std::string Wall(TimePoint t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::localtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%F %T", &tm);
    return buf;
}

TEST(Dates, AddCalendarMonthsClampsTheDay) {
    struct Case {
        const char* from;
        int months;
        const char* want;
    };
    // Stepping back 13 months from January 2024 gives month index 0 - 13 = -13; floor division
    // makes that -2 years and index 11, December 2022. The 1200-month case lands in 2100, which is
    // not a leap year, so the 29th becomes the 28th.
    const Case cases[] = {
        {"2024-01-31", 1, "2024-02-29"},    {"2023-01-31", 1, "2023-02-28"},
        {"2024-03-31", 1, "2024-04-30"},    {"2024-02-29", 12, "2025-02-28"},
        {"2024-11-30", 3, "2025-02-28"},    {"2024-10-31", 3, "2025-01-31"},
        {"2024-12-15", 1, "2025-01-15"},    {"2024-03-31", -1, "2024-02-29"},
        {"2024-01-15", -1, "2023-12-15"},   {"2024-05-20", 0, "2024-05-20"},
        {"2024-01-31", -13, "2022-12-31"},  {"2024-01-01", -12, "2023-01-01"},
        {"2000-02-29", 1200, "2100-02-28"},
    };
    for (const char* tz : {"Asia/Shanghai", "America/New_York"}) {
        ScopedZone zone(tz);
        for (const auto& c : cases) {
            // The time of day is dropped and the result is local midnight.
            TimePoint got = AddCalendarMonthsClamped(Date(c.from) + 15h + 42min + 7s, c.months);
            EXPECT_EQ(Wall(got), std::string(c.want) + " 00:00:00") << tz << " " << c.from << " " << c.months;
        }
    }
}

TEST(Dates, AddCalendarDaysCountsDatesNotHours) {
    struct Case {
        const char* from;
        int64_t days;
        const char* want;
    };
    // In New York, 48 hours after midnight of 2024-03-09 is 01:00 on the 11th, so adding hours
    // instead of dates would fail the last case.
    const Case cases[] = {
        {"2024-12-28", 6, "2025-01-03"},  {"2024-02-20", 14, "2024-03-05"}, {"2024-01-01", 3649, "2033-12-28"},
        {"2024-03-01", -1, "2024-02-29"}, {"2024-05-20", 0, "2024-05-20"},
        {"2024-03-09", 2, "2024-03-11"},  // across New York's spring change: still midnight
    };
    for (const char* tz : {"Asia/Shanghai", "America/New_York"}) {
        ScopedZone zone(tz);
        for (const auto& c : cases) {
            auto got = AddCalendarDays(Date(c.from) + 23h + 59min, c.days);
            ASSERT_TRUE(got) << got.error().Text();
            EXPECT_EQ(Wall(*got), std::string(c.want) + " 00:00:00") << tz << " " << c.from << " " << c.days;
            // The way back must give the same count, whatever the time of day.
            EXPECT_EQ(CalendarDaysBetween(Date(c.from) + 23h, *got), c.days) << tz << " " << c.from;
        }
    }
    // The first two pass the early limit of 584 * 366 = 213744 days and are refused by the
    // resulting year, about 2270 and 1613. The extreme values must be refused before any date
    // arithmetic, which they would overflow.
    for (int64_t days : {int64_t{90000}, int64_t{-150000}, INT64_MAX, INT64_MIN}) {
        auto got = AddCalendarDays(Date("2024-01-01"), days);
        ASSERT_FALSE(got) << days;
        EXPECT_TRUE(got.error().Is(ErrDateOutOfRange));
    }
}

TEST(Dates, NormalizeDateKeepsTheLastMillisecondOnItsDay) {
    for (const char* tz : {"Asia/Shanghai", "America/New_York"}) {
        ScopedZone zone(tz);
        const TimePoint midnight = Date("2024-03-10");
        // 23:59:59.999; in New York the clock moves this day, so the day is 23 hours long.
        const TimePoint day_end = Date("2024-03-11") - 1ms;
        // Seconds are floored, so the 999 ms do not round up into the next day.
        EXPECT_EQ(NormalizeDate(day_end), midnight) << tz;
        EXPECT_EQ(NormalizeDate(midnight), midnight) << tz;
        EXPECT_EQ(NormalizeDate(Date("2024-03-11")), Date("2024-03-11")) << tz;
        EXPECT_EQ(Today(day_end), midnight) << tz;
        EXPECT_EQ(FormatDate(day_end), "2024-03-10") << tz;
        EXPECT_EQ(Wall(day_end), "2024-03-10 23:59:59") << tz;
    }
}

TEST(Dates, MidnightThatTheClockSkipsIsTheDaysFirstInstant) {
    // São Paulo moved its clock from 00:00 to 01:00 on 2018-11-04.
    ScopedZone zone("America/Sao_Paulo");
    // mktime may answer with an instant of November 3; LocalMidnight then steps forward by minutes
    // until the date shows the 4th, at 01:00.
    const TimePoint day = Date("2018-11-04");
    EXPECT_EQ(Wall(day), "2018-11-04 01:00:00");
    EXPECT_EQ(FormatDate(day), "2018-11-04");
    EXPECT_EQ(Wall(day - 1s), "2018-11-03 23:59:59");
    EXPECT_EQ(NormalizeDate(day + 5h), day);
}

TEST(Dates, ParseDateIsStrict) {
    EXPECT_EQ(Wall(Date("2024-02-29")), "2024-02-29 00:00:00");
    // A date before 1970 has a negative second count and must still read back unchanged.
    EXPECT_EQ(FormatDate(Date("1900-01-01")), "1900-01-01");
    EXPECT_EQ(FormatDate(Date("2261-12-31")), "2261-12-31");
    // The last two are well formed and fail on the year range alone; "2024-01-1x" has the right
    // length and dashes and fails on its last digit.
    for (const char* bad : {"", "2024-2-29", "2024-02-30", "2023-02-29", "2024-13-01", "2024-00-10",
                            "2024-01-00", "2024/01/10", "2024-01-10 ", " 2024-01-10", "20240110",
                            "2024-01-1x", "+024-01-10", "2024-01-10T00:00:00", "0999-12-31", "9999-01-01"}) {
        auto r = ParseDate(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_TRUE(r.error().Is(ErrInvalidDate)) << bad;
    }
}

TEST(Dates, DaysInMonthCountsLeapYears) {
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // Divisible by 100 but not by 400, so not a leap year; 2000 is divisible by both.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    EXPECT_EQ(DaysInMonth(2023, 11), 30);
}

}  // namespace
}  // namespace tellam::model
