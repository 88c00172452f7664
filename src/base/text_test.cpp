/*
 * Checks trimming, percent decoding and ASCII lower-casing against literal results, mostly through
 * tables whose failures print the input.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

// The cases mix one-, two- and three-byte spaces, and the inner U+3000 has to survive.
TEST(TrimSpaceTest, RemovesAsciiAndUnicodeSpaceAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* want;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  店主 ", "店主"},
        {"\u3000小店\u00A0", "小店"},
        {"a b", "a b"},
        {"\u2003x\u3000y\u202F", "x\u3000y"},
        {"中", "中"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tellam::base

namespace tellam::base {
namespace {

// "%252e" must give "%2e" and not ".", which shows that the output is not decoded again; the last
// three cases are cut short or not hexadecimal.
TEST(PercentDecodeTest, DecodesOnceAndRefusesBrokenEscapes) {
    struct Case {
        const char* in;
        bool plusIsSpace;
        std::optional<std::string> want;
    } cases[] = {
        {"a%20b", false, "a b"},
        {"a+b", false, "a+b"},
        {"a+b", true, "a b"},
        {"%252e", false, "%2e"},
        {"%e4%b8%ad", false, "中"},
        {"%", false, std::nullopt},
        {"%4", false, std::nullopt},
        {"%zz", false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentDecode(c.in, c.plusIsSpace), c.want) << c.in;
}

TEST(AsciiLowerTest, LowersAsciiLettersOnly) { EXPECT_EQ(AsciiLower("Ctrl+F5 中Ä"), "ctrl+f5 中Ä"); }

}  // namespace
}  // namespace tellam::base
