#include "infra/masking/masking.h"

#include <gtest/gtest.h>

namespace tellam::infra::masking {
namespace {

struct MaskCase {
    const char* in;
    const char* out;
};

TEST(PhoneTest, MasksByCharacter) {
    const MaskCase cases[] = {
        {"13812345678", "138****5678"},
        {"  13812345678\t", "138****5678"},  // blanks at the ends do not count
        {"\u3000" "13812345678" "\u00a0", "138****5678"},  // nor do Unicode blanks
        {"", ""},
        {"   ", ""},
        {"1234567", "*******"},
        {"12 34", "*****"},                  // inner blanks count
        {"12345678", "123****5678"},        // 8 characters: only one hidden
        {"电话一二三四五六", "电话一****三四五六"},  // Chinese counts by character
        {"+86 138 1234 5678", "+86****5678"},
    };
    for (const auto& c : cases) EXPECT_EQ(Phone(c.in), c.out) << '"' << c.in << '"';
}

TEST(WechatTest, MasksByCharacter) {
    const MaskCase cases[] = {
        {"", ""},
        {" \n ", ""},
        {"a", "***"},
        {"ab", "***"},
        {"abc", "a***c"},
        {"  wxid_abc123  ", "w***3"},
        {"微信", "***"},
        {"张小明", "张***明"},
        {"a\xffz", "a***z"},  // a stray byte is one character, kept as it is
    };
    for (const auto& c : cases) EXPECT_EQ(Wechat(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
}  // namespace tellam::infra::masking
