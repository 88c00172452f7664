/*
 * Checks the time texts in both directions, mostly around one instant, 1714530030 seconds after
 * 1970. The formatting cases expect +08:00, so they hold only when the process's local time zone
 * has that offset. The parsing cases carry their own offsets and do not depend on it.
 */
#include "base/time_text.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

using std::chrono::system_clock;

TEST(TimeTextTest, FormatsLocalTimeWithOffsetAndTrimmedFraction) {
    const auto base =
        system_clock::time_point(std::chrono::seconds(1714530030));  // 2024-05-01 10:20:30 +08:00
    EXPECT_EQ(FormatTimeText(base), "2024-05-01T10:20:30+08:00");
    EXPECT_EQ(FormatTimeText(base + std::chrono::milliseconds(500)), "2024-05-01T10:20:30.5+08:00");
    EXPECT_EQ(FormatTimeText(base + std::chrono::nanoseconds(123456789)),
              "2024-05-01T10:20:30.123456789+08:00");
}

TEST(TimeTextTest, FormatsMillisecondsAndWholeSecondsForTheLog) {
    // The fraction .123956789 tells cutting from rounding: the log form must show .123, not .124.
    const auto t = system_clock::time_point(std::chrono::nanoseconds(1714530030123956789));
    EXPECT_EQ(FormatTimeText(t, TimeFraction::Millis), "2024-05-01T10:20:30.123+08:00");
    EXPECT_EQ(FormatTimeText(t, TimeFraction::None), "2024-05-01T10:20:30+08:00");
    const auto whole = system_clock::time_point(std::chrono::seconds(1714530030));
    EXPECT_EQ(FormatTimeText(whole, TimeFraction::Millis), "2024-05-01T10:20:30.000+08:00");
    // Before 1970 the second still starts at the floor, not towards zero.
    EXPECT_EQ(FormatTimeText(system_clock::time_point(-std::chrono::milliseconds(250)), TimeFraction::Millis),
              "1970-01-01T07:59:59.750+08:00");
}

// Each text goes through both parsers, so a row also records where they differ. Only the month 13
// is refused by both; the other rows that fail the strict reading still pass the looser one.
TEST(TimeTextTest, StrictReadingTakesOnlyTheProgramsOwnForm) {
    struct Case {
        const char* text;
        bool lenient;
        bool strict;
    };
    const Case cases[] = {
        {"2024-05-01T10:20:30+08:00", true, true},
        {"2024-05-01t10:20:30+08:00", true, false},
        {"2024-05-01 10:20:30+08:00", true, false},
        {"2024-05-01T02:20:30z", true, false},
        {"2024-02-30T10:20:30Z", true, false},
        {"2024-02-29T10:20:30Z", true, true},
        {"2023-02-29T10:20:30Z", true, false},
        {"2024-05-01T10:20:60Z", true, false},
        {"2024-05-01T10:20:30.1234567891Z", true, false},
        {"2024-05-01T10:20:30+24:00", true, false},
        {"2024-13-01T10:20:30Z", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTimeText(c.text).has_value(), c.lenient) << c.text;
        EXPECT_EQ(ParseTimeTextStrict(c.text).has_value(), c.strict) << c.text;
    }
    // The zero text names the year 1 yet must give the default time point, which a plain
    // conversion could not.
    EXPECT_EQ(ParseTimeTextStrict(kZeroTimeText), system_clock::time_point{});
    EXPECT_EQ(ParseTimeTextStrict("2024-05-01T10:20:30.5+08:00"), ParseTimeText("2024-05-01T10:20:30.5+08:00"));
}

TEST(TimeTextTest, ParsesWhatItFormatsAndOtherOffsets) {
    const auto t = system_clock::time_point(std::chrono::nanoseconds(1714530030123456789));
    // Nine fraction digits survive the round trip, since Trimmed drops nothing but trailing zeros.
    EXPECT_EQ(ParseTimeText(FormatTimeText(t)), t);
    EXPECT_EQ(ParseTimeText("2024-05-01T02:20:30Z"),
              system_clock::time_point(std::chrono::seconds(1714530030)));
    // A negative offset adds time: 21:20:30 on 30 April plus five hours is 02:20:30 UTC on 1 May.
    EXPECT_EQ(ParseTimeText("2024-04-30T21:20:30-05:00"),
              system_clock::time_point(std::chrono::seconds(1714530030)));
    // One second before the epoch: day -1 times 86400 plus 86399 gives -1.
    EXPECT_EQ(ParseTimeText("1969-12-31T23:59:59Z"), system_clock::time_point(std::chrono::seconds(-1)));
}

// Among these are a missing zone, a point without digits, an offset without its colon and
// characters after the zone; each must fail even in the looser reading.
TEST(TimeTextTest, RefusesTextsThatAreNoTime) {
    for (const char* bad :
         {"", "2024-05-01", "2024-05-01T10:20:30", "2024-13-01T10:20:30Z", "2024-05-01T10:20:30.Z",
          "2024-05-01T10:20:30+0800", "2024-05-01T10:20:30Zjunk"}) {
        EXPECT_FALSE(ParseTimeText(bad)) << bad;
    }
}

}  // namespace
}  // namespace tellam::base
