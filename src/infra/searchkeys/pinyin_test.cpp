#include "infra/searchkeys/pinyin.h"

#include <gtest/gtest.h>

#include "infra/searchkeys/table.h"

namespace tellam::infra::searchkeys {
namespace {

struct IndexCase {
    const char* name;
    const char* full;
    const char* initials;
};

class IndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexTest, GivesBothKeys) {
    const IndexCase& c = GetParam();
    EXPECT_EQ(Index(c.name), (Keys{c.full, c.initials})) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, IndexTest,
    ::testing::Values(IndexCase{"", "", ""}, IndexCase{"张三", "zhangsan", "zs"},
                      // ü is written v, in the readings and as a letter of its own.
                      IndexCase{"绿茶", "lvcha", "lc"}, IndexCase{"吕布", "lvbu", "lb"},
                      IndexCase{"Über", "vber", "vber"},
                      // Letters are lower-cased and kept in place with digits.
                      IndexCase{"VIP会员2号", "viphuiyuan2hao", "viphy2h"},
                      IndexCase{"Tom李", "tomli", "toml"},
                      // Blanks and punctuation vanish from both keys.
                      IndexCase{"王 小-明！", "wangxiaoming", "wxm"}, IndexCase{"，。！?  - _", "", ""},
                      // Letters outside a-z are dropped rather than mangled.
                      IndexCase{"Café", "caf", "caf"}, IndexCase{"ＡＢ１", "", ""},
                      // Bytes that are not UTF-8 are skipped, the rest survives.
                      IndexCase{"a\xff\xfe李", "ali", "al"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ReadingTest, PolyphonicCharactersTakeTheirFirstReading) {
    EXPECT_EQ(Reading(U'长'), "zhang");
    EXPECT_EQ(Reading(U'行'), "xing");
    EXPECT_EQ(Reading(U'重'), "zhong");
}

TEST(ReadingTest, CoversTheCommonBlocksAndNothingElse) {
    EXPECT_EQ(Reading(U'一'), "yi");        // first of the unified block
    EXPECT_EQ(Reading(U'\u3400'), "qiu");  // extension A
    EXPECT_EQ(Reading(U'\U00020000'), "he");  // extension B
    EXPECT_FALSE(Reading(U'a'));
    EXPECT_FALSE(Reading(U'，'));
    EXPECT_FALSE(Reading(0x10FFFF));

    size_t unified = 0;
    for (char32_t cp = 0x4E00; cp <= 0x9FFF; ++cp) {
        if (auto r = Reading(cp)) {
            ++unified;
            ASSERT_FALSE(r->empty());
            ASSERT_LE(r->size(), table::kMaxReading);
            ASSERT_TRUE(r->find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos)
                << std::hex << static_cast<unsigned>(cp) << " " << *r;
        }
    }
    EXPECT_GT(unified, 20000u);
}

}  // namespace
}  // namespace tellam::infra::searchkeys
