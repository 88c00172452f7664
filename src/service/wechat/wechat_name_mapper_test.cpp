/*
 * Checks how titles become nicknames, first through the compile and map functions with a table of
 * patterns, templates and titles, then through the mapper class over a temporary configuration.
 * The table pins down the template syntax, the handling of empty matches and the cases that give
 * no nickname. The class tests cover a bad stored pattern and settings changed between two calls.
 */
#include "service/wechat/wechat_name_mapper.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "infra/config/keys.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

namespace keys = infra::config::keys;

// The braces decide some rows: on "小王-8899", "${1}x" gives "小王x", while "$1x" asks for a group
// "1x" that does not exist, expands to nothing and so yields no nickname.
TEST(WechatNameMapperTest, MapsTitlesAsTheTableSays) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* tmpl;
        const char* title;
        std::optional<std::string> want;
    } cases[] = {
        {"no pattern: the trimmed title", "", "", " 小王 ", "小王"},
        {"blank pattern counts as none", "   ", "x", "小王", "小王"},
        {"blank title", "", "", " \t　", std::nullopt},
        {"bracketed suffix removed", R"([(（][^)）]*[)）]$)", "", "小王(VIP)", "小王"},
        {"group kept with ${1}", R"(^(.+)-\d+$)", "${1}", "小王-8899", "小王"},
        {"$1x names group 1x: empty", R"(^(.+)-\d+$)", "$1x", "小王-8899", std::nullopt},
        {"${1}x keeps group 1", R"(^(.+)-\d+$)", "${1}x", "小王-8899", "小王x"},
        {"$1 followed by a Chinese letter is one name", R"(^(.+)-\d+$)", "$1先生", "小王-8899", std::nullopt},
        {"$$ is one dollar sign", R"(^(.+)-\d+$)", "$$${1}", "小王-8899", "$小王"},
        {"named group", R"(^(?P<nick>[^-]+)-.*$)", "$nick", "小王-老客", "小王"},
        {"braced named group", R"(^(?P<nick>[^-]+)-.*$)", "${nick}!", "小王-老客", "小王!"},
        {"missing group is empty", R"(^(.+)-\d+$)", "${7}${nope}$1", "小王-1", "小王"},
        {"group that took no part is empty", R"(^(a)?(.+)$)", "$1$2", "小王", "小王"},
        {"a lone dollar stays", R"(^(.+)$)", "$ $1 ${", "小王", "$ 小王 ${"},
        {"every match replaced, text between kept", "[0-9]+", "#", "a1b22c", "a#b#c"},
        {"empty match after a match skipped", "x*", "-", "abxc", "-a-b-c-"},
        {"no match", R"(^VIP-(.+)$)", "$1", "小王", std::nullopt},
        {"empty result", ".+", "", "小王", std::nullopt},
        {"result trimmed", R"(^(.+)\[.*\]$)", " $1 ", "小王[备注]", "小王"},
    };
    for (const auto& c : cases) {
        auto re = CompileNameMatch(c.pattern);
        // A pattern that fails to compile stops the whole table, because the next line
        // dereferences the result.
        ASSERT_TRUE(re) << c.name << ": " << re.error().Text();
        // For the blank patterns get() is null, which exercises the path without a pattern.
        EXPECT_EQ(MapWechatName(re->get(), c.tmpl, c.title), c.want) << c.name;
    }
}

TEST(WechatNameMapperTest, PatternThatDoesNotCompile) {
    // An unclosed group, a repeat whose minimum exceeds its maximum, and a back-reference, which
    // RE2 does not support.
    for (const char* bad : {"(", "a{2,1}", R"((\w)\1)"}) {
        auto re = CompileNameMatch(bad);
        ASSERT_FALSE(re) << bad;
        // Only the prefix is compared, since the words after it are RE2's own.
        EXPECT_TRUE(re.error().Text().starts_with("正则表达式无效：")) << re.error().Text();
    }
    testing::TempConfig tc;
    // The bad pattern is stored directly, so the mapper itself has to cope with it: no nickname
    // and exactly one warning that names the pattern.
    tc.cfg->Set(keys::WechatNameMatchRegex, "(");
    auto sink = std::make_shared<infra::logger::MemorySink>();
    WechatNameMapper mapper(tc.cfg, std::make_shared<infra::logger::Logger>(sink));
    EXPECT_FALSE(mapper.Map("小王"));
    auto records = sink->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["msg"], "微信联动：匹配正则无效，本次不联动");
    EXPECT_EQ(records[0]["pattern"], "(");
}

TEST(WechatNameMapperTest, ReadsTheSettingsForEveryTitle) {
    testing::TempConfig tc;
    // A null logger is allowed; the constructor puts a discarding one in its place.
    WechatNameMapper mapper(tc.cfg, nullptr);
    EXPECT_EQ(mapper.Map("小王-8899"), "小王-8899");
    // The same mapper object must follow the change, which would fail if it kept a compiled
    // pattern from the first call.
    tc.cfg->Set(keys::WechatNameMatchRegex, R"(^(.+)-\d+$)");
    tc.cfg->Set(keys::WechatNameReplaceTemplate, "${1}");
    EXPECT_EQ(mapper.Map("小王-8899"), "小王");
}

}  // namespace
}  // namespace tellam::service
