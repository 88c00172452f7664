/*
 * Pins down the edge cases of the text checks, mostly through tables of input and expected result,
 * looped over with the input printed when a case fails. The tests share no state, so each can run
 * alone and in any order.
 */
#include "infra/validator/checks.h"

#include <gtest/gtest.h>

namespace tellam::infra::validator::checks {
namespace {

TEST(Checks, CharCountCountsCodePoints) {
    EXPECT_EQ(CharCount(""), 0u);
    EXPECT_EQ(CharCount("张三"), 2u);
    EXPECT_EQ(CharCount("a张😀"), 3u);
    EXPECT_EQ(CharCount("\xE5\xBC"), 2u) << "a cut sequence counts byte by byte";
    EXPECT_EQ(CharCount("\xC0\xAF"), 2u) << "an overlong form is not one character";
}

TEST(Checks, Phone) {
    // The full-width zero takes three bytes, so that case fails on length, while the one ending in
    // a letter keeps 11 bytes and reaches the digit test.
    const std::pair<const char*, bool> cases[] = {
        {"13800138000", true}, {"23800138000", false}, {"1380013800", false},  {"138001380000", false},
        {"1380013800a", false}, {"1380013800０", false}, {"", false},          {" 13800138000", false},
    };
    for (auto [text, want] : cases) EXPECT_EQ(IsPhone(text), want) << text;
}

TEST(Checks, DateIsStrict) {
    // 1900 and 2000 separate the century rule from the plain four-year one; "2024-2-3" fails on
    // length before any digit is read.
    const std::pair<const char*, bool> cases[] = {
        {"2024-02-29", true},  {"2023-02-29", false}, {"2024-02-30", false}, {"2024-2-3", false},
        {"2000-02-29", true},  {"1900-02-29", false}, {"2024-04-31", false}, {"2024-12-31", true},
        {"2024-13-01", false}, {"2024-00-10", false}, {"2024-01-00", false}, {"2024/01/01", false},
        {"2024-01-01T00", false}, {"", false},
    };
    for (auto [text, want] : cases) EXPECT_EQ(IsDate(text), want) << text;
}

TEST(Checks, EmailAndAlphanum) {
    const std::pair<const char*, bool> emails[] = {
        {"a@b.cn", true},        {"first.last+tag@mail.example.com", true}, {"店主@例子.中国", true},
        {"a@b", false},          {"@b.cn", false},  {"a@.cn", false},  {"a..b@c.cn", false},
        {".a@c.cn", false},      {"a@b..cn", false}, {"a@-b.cn", false}, {"a b@c.cn", false},
        {"a@b.123", false},      {"ab.cn", false},
    };
    for (auto [text, want] : emails) EXPECT_EQ(IsEmail(text), want) << text;

    EXPECT_TRUE(IsAlphanum("Ab09"));
    EXPECT_FALSE(IsAlphanum(""));
    EXPECT_FALSE(IsAlphanum("a_b"));
    // A full-width letter is three bytes, each 0x80 or above, so none is ASCII.
    EXPECT_FALSE(IsAlphanum("ａ"));
}

TEST(Checks, OneOfAndDigitGroups) {
    EXPECT_TRUE(OneOfNumber(std::int64_t{3}, "1  3 5"));
    EXPECT_TRUE(OneOfNumber(std::int64_t{-2}, "1 -2"));
    // For an unsigned value "-2" fails to parse, and "02x" is not used up by its leading number.
    EXPECT_FALSE(OneOfNumber(std::uint64_t{2}, "1 -2 02x"));

    EXPECT_EQ(GroupDigits("10000000"), "10,000,000");
    EXPECT_EQ(GroupDigits("100"), "100");
    EXPECT_EQ(GroupDigits("1000"), "1,000");
    EXPECT_EQ(GroupDigits("-1234567"), "-1,234,567");
    EXPECT_EQ(GroupDigits("12345.50"), "12,345.50");
}

}  // namespace
}  // namespace tellam::infra::validator::checks
