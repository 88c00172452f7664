/*
 * Checks both Base64 functions against tables of inputs and expected results, and prints the input
 * or the expected text of a row that fails.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace tellam::base {
namespace {

// The rows with a line break, a blank or "*" have lengths divisible by four, so it is the
// character check that must refuse them and not the length check.
TEST(DecodeBase64StdTest, TakesOnlyPaddedStandardBase64) {
    struct Case {
        const char* in;
        // Tells an empty result from a refusal: "" decodes to an empty string, while bad input
        // gives nullopt.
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

// The bytes fb ff bf give "-_-_" here and "+/+/" in the standard alphabet. The 32 bytes of ff are
// 256 bits: 42 full symbols of "_", then 1111 filled up to 111100, which is 60 or "8".
TEST(EncodeBase64UrlTest, UsesTheUrlAlphabetWithoutPadding) {
    const struct {
        std::string in;
        std::string want;
    } cases[] = {
        {"", ""}, {"M", "TQ"}, {"Ma", "TWE"}, {"Man", "TWFu"}, {"\xfb\xff\xbf", "-_-_"}, {std::string(32, '\xff'), std::string(42, '_') + "8"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeBase64Url(c.in), c.want) << c.want;
}

}  // namespace
}  // namespace tellam::base
