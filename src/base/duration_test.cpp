/*
 * Feeds the duration parser texts it must accept, with their exact values, and texts it must
 * refuse, first with the default syntax and then with a narrower one.
 */
#include "base/duration.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

using namespace std::chrono_literals;

TEST(ParseDuration, ReadsUnitsSignsAndFractions) {
    // 2562047h is the most whole hours that fit int64_t nanoseconds.
    const std::vector<std::pair<std::string, std::chrono::nanoseconds>> cases = {
        {"0", 0ns},          {"30s", 30s},       {"5m", 5min},           {"1h30m", 90min},
        {"1.5s", 1500ms},    {".5m", 30s},       {"300ms", 300ms},       {"10us", 10us},
        {"10µs", 10us},      {"-2m", -2min},     {"+1h", 1h},            {"2h45m30.5s", 9930500ms},
        {"1ns", 1ns},        {"2562047h", 2562047h},
    };
    for (const auto& [text, want] : cases) {
        auto got = ParseDuration(text);
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, want) << text;
    }
}

TEST(ParseDuration, RefusesWhatIsNoDuration) {
    // "1.s5" fails at its end, not at "1.s": the trailing 5 has no unit. "3M" fails because units
    // are matched by exact case.
    for (const char* text : {"", "30", "s", "1.s5", "5 m", "1d", "abc", "-", "1e3s", "9999999999999h", "3M"}) {
        EXPECT_FALSE(ParseDuration(text)) << text;
    }
}

TEST(ParseDuration, NarrowerSyntaxRefusesSignsAndGreekMuAndDropsLateFractionDigits) {
    constexpr DurationSyntax narrow{.sign = false, .greekMu = false, .fractionDigits = 9};
    for (const char* text : {"-1s", "+1s", "10\xCE\xBCs"}) {
        // The default syntax must take the same text, so that the refusal below comes from the
        // narrower options alone.
        EXPECT_TRUE(ParseDuration(text)) << text;
        EXPECT_FALSE(ParseDuration(text, narrow)) << text;
    }
    EXPECT_EQ(ParseDuration("10\xC2\xB5s", narrow), 10us);
    // The tenth digit counts in the wide reading only.
    EXPECT_EQ(ParseDuration("0.00000027777777778h"), 1000000ns);
    EXPECT_EQ(ParseDuration("0.00000027777777778h", narrow), 997200ns);
}

}  // namespace
}  // namespace tellam::base
