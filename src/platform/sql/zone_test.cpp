/*
 * Checks the stored-time text and the zone conversions against one fixed instant. Two of the tests
 * format an instant and parse the text back, which must return the same nanosecond. The expected
 * local texts carry +08:00, so the results hold only when the process runs with Asia/Shanghai as
 * its zone.
 */
#include "platform/sql/zone.h"

#include <gtest/gtest.h>

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;

// 2024-03-05 06:07:09 UTC, 14:07:09 in Asia/Shanghai (the tests' zone).
TimePoint At(int64_t nanos_after) { return TimePoint(seconds(1709618829)) + nanoseconds(nanos_after); }

// The 500 ns case needs seven digits, .0000005: leading zeros of the fraction stay and only
// trailing ones go.
TEST(StoredTime, FormatsLocalTimeWithOffsetAndShortestFraction) {
    struct Case {
        int64_t nanos;
        const char* text;
    } cases[] = {
        {0, "2024-03-05 14:07:09+08:00"},
        {123'000'000, "2024-03-05 14:07:09.123+08:00"},
        {123'456'789, "2024-03-05 14:07:09.123456789+08:00"},
        {500, "2024-03-05 14:07:09.0000005+08:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatStoredTime(At(c.nanos)), c.text);
        TimePoint back;
        ASSERT_TRUE(ParseStoredTime(c.text, back)) << c.text;
        EXPECT_EQ(back, At(c.nanos)) << c.text;
    }
}

// The instant is -0.75 s. Its second must be rounded down to -1, which leaves .25; rounding toward
// zero would leave a negative fraction.
TEST(StoredTime, FormatsBeforeTheEpoch) {
    TimePoint t = TimePoint(seconds(-1)) + milliseconds(250);  // 1970-01-01 07:59:59.25 local
    EXPECT_EQ(FormatStoredTime(t), "1970-01-01 07:59:59.25+08:00");
    TimePoint back;
    ASSERT_TRUE(ParseStoredTime(FormatStoredTime(t), back));
    EXPECT_EQ(back, t);
}

// Local midnight lies 50,829 s before At(0), which is 14 h 7 min 9 s. A tenth fraction digit is
// accepted without changing the nanoseconds.
TEST(StoredTime, ReadsOtherForms) {
    struct Case {
        const char* text;
        TimePoint want;
    } cases[] = {
        {"2024-03-05T06:07:09Z", At(0)},
        {"2024-03-05 06:07:09.5+00:00", At(500'000'000)},
        {"2024-03-05 01:07:09-0500", At(0)},
        {"2024-03-05 14:07:09", At(0)},           // no offset: local
        {"2024-03-05 14:07", At(-9'000'000'000)},  // no seconds
        {"2024-03-05", TimePoint(seconds(1709568000))},  // local midnight
        {"2024-03-05 14:07:09.1234567891+08:00", At(123'456'789)},
    };
    for (const auto& c : cases) {
        TimePoint got;
        ASSERT_TRUE(ParseStoredTime(c.text, got)) << c.text;
        EXPECT_EQ(got, c.want) << c.text;
    }
    // Refused are fields outside the calendar or clock, a one-digit offset, a point without
    // digits, and anything after a complete time.
    for (const char* bad : {"", "yesterday", "2024-13-01", "2024-02-30 10:00:00", "2024-03-05 25:00:00",
                            "2024-03-05 14:07:09+8", "2024-03-05 14:07:09.+08:00", "2024-03-05 14:07:09 junk"}) {
        TimePoint got;
        EXPECT_FALSE(ParseStoredTime(bad, got)) << bad;
    }
}

// '+' sorts before '.' and before the digits, so "09+08:00" < "09.000000005+08:00" and ".1+08:00"
// < ".12+08:00" although trailing zeros are cut.
TEST(StoredTime, SortsAsTextInTimeOrder) {
    std::vector<TimePoint> times = {At(0), At(5), At(100'000'000), At(120'000'000), At(1'000'000'000)};
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_LT(FormatStoredTime(times[i - 1]), FormatStoredTime(times[i]));
    }
}

TEST(Zone, ParsesTheSupportedNames) {
    EXPECT_EQ(*Zone::Parse("Local"), Zone::Local());
    EXPECT_EQ(*Zone::Parse("local"), Zone::Local());
    EXPECT_EQ(*Zone::Parse("UTC"), Zone::UTC());
    EXPECT_EQ(*Zone::Parse(""), Zone::UTC());
    EXPECT_EQ(*Zone::Parse("+08:00"), Zone::Fixed(hours(8)));
    EXPECT_EQ(*Zone::Parse("-0530"), Zone::Fixed(-(hours(5) + minutes(30))));
    // The tests run with TZ=Asia/Shanghai: the machine's own zone by name.
    EXPECT_EQ(*Zone::Parse("Asia/Shanghai"), Zone::Local());
    // The error has to show both the name asked for and the machine's own zone.
    auto other = Zone::Parse("America/New_York");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().Text().find("America/New_York"), std::string::npos);
    EXPECT_NE(other.error().Text().find("Asia/Shanghai"), std::string::npos);
}

// 06:07:09 UTC less five hours is 01:07:09 on the same day.
TEST(Zone, ConvertsWallClockTimes) {
    CivilTime c = Zone::Fixed(hours(-5)).ToCivil(At(7'000'000));
    EXPECT_EQ((std::tuple{c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanos, c.offsetSeconds}),
              (std::tuple{2024, 3, 5, 1, 7, 9, 7'000'000u, -5 * 3600}));
    EXPECT_EQ(Zone::Fixed(hours(-5)).FromCivil(c), At(7'000'000));
    CivilTime local = Zone::Local().ToCivil(At(0));
    EXPECT_EQ(local.hour, 14);
    EXPECT_EQ(local.offsetSeconds, 8 * 3600);
    EXPECT_EQ(Zone::Local().FromCivil(local), At(0));
}

}  // namespace
}  // namespace tellam::platform::sql
