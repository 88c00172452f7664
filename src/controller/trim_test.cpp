/*
 * Runs TrimSpace over a table of inputs: text of blanks alone becomes empty, ASCII and Unicode
 * spaces go at both ends, and spaces between characters stay.
 */
#include "controller/trim.h"

#include <gtest/gtest.h>

namespace tellam::controller {
namespace {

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
}  // namespace tellam::controller
