#include "base/base64.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

TEST(DecodeBase64StdTest, TakesOnlyPaddedStandardBase64) {
    struct Case {
        const char* in;
        std::optional<std::string> want;
    } cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"5Lit", "中"},
        {"+/+/", std::string("\xfb\xff\xbf", 3)},
        {"AAAA", std::string("\0\0\0", 3)},
        // Unpadded, over-padded, padding inside, the URL alphabet and stray
        // characters a lenient decoder would skip.
        {"TWE", std::nullopt},
        {"TQ", std::nullopt},
        {"TQ=", std::nullopt},
        {"T===", std::nullopt},
        {"====", std::nullopt},
        {"TQ==TWFu", std::nullopt},
        {"TW=u", std::nullopt},
        {"-_-_", std::nullopt},
        {"TWFu\nTWE", std::nullopt},
        {"TWFu\r\nTQ", std::nullopt},
        {" TWF", std::nullopt},
        {"TWF*", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBase64Std(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tellam::base
