/*
 * Runs Quote over a table of inputs, from plain and Chinese text to control bytes and broken
 * UTF-8, and compares the whole quoted result.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

TEST(Quote, EscapesWhatWouldBreakTheLineOrTheQuotesAndKeepsTheRest) {
    struct Case {
        // A view keeps its own length, so the case that starts with \0 reaches Quote as three
        // bytes.
        std::string_view in;
        std::string_view want;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"ratio", R"("ratio")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"x\ny\tz\r", R"("x\ny\tz\r")"},
        {std::string_view("\0\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
        {"按比例 ①", R"("按比例 ①")"},
        {"\xc2\x85", R"("\u0085")"},
        {"bad\xff\xc3", R"("bad\xff\xc3")"},
        {"\xe4\xb8", R"("\xe4\xb8")"},
    };
    for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.want;
}

}  // namespace
}  // namespace tellam::base
