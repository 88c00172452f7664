/*
 * Checks the depth count on small texts first, then uses it to probe both sides of the limit in
 * ParsePageMessage.
 */
#include "platform/shell/page_message.h"

#include <gtest/gtest.h>

#include <string>

namespace tellam::platform::shell {
namespace {

// A call message whose only argument nests `depth` arrays.
std::string CallNesting(std::size_t depth) {
    // The message object and its argument list add two levels, so a depth of 10 measures 12.
    return R"({"type":"call","service":"Echo","method":"Ping","args":[)" + std::string(depth, '[') +
           std::string(depth, ']') + "]}";
}

TEST(PageMessage, DepthIsMeasuredOnTheTextIgnoringBracketsInStrings) {
    struct Case {
        std::string text;
        std::size_t depth;
    };
    // In the fifth text the escaped quote keeps the first string open over its brackets, and the
    // second string is one escaped backslash; only the outer array and the final [] count, giving
    // 2.
    const Case cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a":[{"b":[]}],"c":{}})", 4},
        {R"(["[[[[", "{{"])", 1},
        {R"(["a\"[[[", "\\", []])", 2},
        {CallNesting(10), 12},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonTextDepth(c.text), c.depth) << c.text;
}

TEST(PageMessage, ParsesUpToTheLimitAndRefusesDeeperWithoutParsing) {
    // With a limit of 64 this is 62, which lands exactly on the limit; 63 makes 65 and is refused.
    const std::size_t fits = kMaxPageMessageDepth - 2;  // the message and its argument list
    auto ok = ParsePageMessage(CallNesting(fits));
    ASSERT_TRUE(ok && ok->is_object());
    EXPECT_EQ((*ok)["method"], "Ping");

    for (std::size_t depth : {fits + 1, std::size_t{70'000}}) {
        auto refused = ParsePageMessage(CallNesting(depth));
        ASSERT_FALSE(refused) << depth;
        EXPECT_EQ(refused.error(), kErrPageMessageTooDeep) << depth;
    }
    // Broken text is not a refusal: the expected holds a value, and that value is discarded.
    EXPECT_TRUE(ParsePageMessage("{\"type\":")->is_discarded());
    EXPECT_TRUE(ParsePageMessage("")->is_discarded());
}

}  // namespace
}  // namespace tellam::platform::shell
