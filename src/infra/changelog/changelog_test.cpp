/*
 * Tests the changelog decoder on small JSON documents built as text. Doc wraps entries in the
 * top-level object and EntryJson builds one entry whose defaults are valid, so a case only spells
 * out the part it breaks. One test runs a table of refused documents through Parse; the other
 * checks sorting, version lookup and comparison.
 */
#include "infra/changelog/changelog.h"

#include <gtest/gtest.h>

#include "platform/fs/atomic_file.h"

namespace tellam::infra::changelog {
namespace {

// `entries` is pasted in as raw JSON, so several entries are joined with "," by the caller and an
// empty string gives an empty array.
std::string Doc(const std::string& entries, int schema = 1) {
    return "{\"schemaVersion\": " + std::to_string(schema) + ", \"entries\": [" + entries + "]}";
}

// `items` is raw JSON while `version` and `date` are put between quotes unescaped, so those two
// must not contain quotes or backslashes.
std::string EntryJson(const std::string& version, const std::string& date = "2026-01-05",
                      const std::string& items = R"([{"category": "fix", "text": "修复打印"}])") {
    return "{\"version\": \"" + version + "\", \"date\": \"" + date + "\", \"items\": " + items + "}";
}

TEST(Changelog, BrokenDocumentsAreRefusedWithTheirReason) {
    struct Case {
        std::string what;
        std::string doc;
        // Needs only to occur somewhere in the message. Cases that give just the decoder's prefix
        // leave the rest of the wording open.
        std::string error;
    };
    std::vector<Case> cases = {
        {"an unknown key in an item",
         Doc(EntryJson("1.5.36", "2026-01-05", R"([{"category": "fix", "text": "x", "author": "me"}])")),
         "解析更新日志: "},
        {"an unknown top-level key", R"({"schemaVersion": 1, "entries": [], "extra": 1})", "解析更新日志: "},
        {"not JSON", "{", "解析更新日志: "},
        {"schema 2", Doc(EntryJson("1.5.36"), 2), "更新日志 schemaVersion 必须为 1，实际 2"},
        {"no entries", Doc(""), "更新日志为空"},
        {"a leading v", Doc(EntryJson("v1.5.36")), "非法版本号 \"v1.5.36\"（要求 x.y.z，不带 v）"},
        {"two parts", Doc(EntryJson("1.5")), "非法版本号 \"1.5\""},
        {"a letter", Doc(EntryJson("1.5.x")), "非法版本号 \"1.5.x\""},
        {"four parts", Doc(EntryJson("1.5.3.1")), "非法版本号 \"1.5.3.1\""},
        {"twice", Doc(EntryJson("1.5.36") + "," + EntryJson("1.5.36")), "版本号重复: 1.5.36"},
        {"no such day", Doc(EntryJson("1.5.36", "2026-02-30")), "版本 1.5.36 的日期 \"2026-02-30\" 非法（要求 YYYY-MM-DD）"},
        {"a short month", Doc(EntryJson("1.5.36", "2026-1-05")), "的日期 \"2026-1-05\" 非法"},
        {"no items", Doc(EntryJson("1.5.36", "2026-01-05", "[]")), "版本 1.5.36 没有更新条目"},
        {"a category of its own", Doc(EntryJson("1.5.36", "2026-01-05", R"([{"category": "feature", "text": "x"}])")),
         "版本 1.5.36 的条目分类 \"feature\" 非法（只允许 new/improve/fix）"},
        {"a text of spaces", Doc(EntryJson("1.5.36", "2026-01-05", R"([{"category": "new", "text": "  "}])")),
         "版本 1.5.36 存在空条目"},
    };
    for (const Case& c : cases) {
        auto got = Parse(c.doc);
        // Stops the test here, because error() is read on the next line and needs a failed result.
        ASSERT_FALSE(got) << c.what;
        EXPECT_NE(got.error().Text().find(c.error), std::string::npos) << c.what << ": " << got.error().Text();
    }
    // The accepted counterpart to the 2026-02-30 case: 2024 is a leap year, so February has 29
    // days.
    EXPECT_TRUE(Parse(Doc(EntryJson("1.5.36", "2024-02-29")))) << "a leap day";
}

TEST(Changelog, EntriesComeOutNewestFirstByNumber) {
    // The input order 9, 36, 10 matches neither sort direction, and sorting as text would put
    // "1.5.9" first. The word after the closing brace shows that text behind the first JSON value
    // is ignored.
    auto got = Parse(Doc(EntryJson("1.5.9") + "," + EntryJson("1.5.36") + "," + EntryJson("1.5.10")) + " trailing");
    ASSERT_TRUE(got) << got.error().Text();
    ASSERT_EQ(got->size(), 3u);
    EXPECT_EQ((*got)[0].Version, "1.5.36");
    EXPECT_EQ((*got)[1].Version, "1.5.10");
    EXPECT_EQ((*got)[2].Version, "1.5.9");
    EXPECT_TRUE(ValidateForVersion(*got, "1.5.10"));
    auto missing = ValidateForVersion(*got, "1.5.37");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "更新日志缺少当前版本 1.5.37；发版时请追加 src/infra/changelog/changelog.json");
    // The second part decides, 10 against 9, although the last part is smaller.
    EXPECT_EQ(compareVersion("1.10.0", "1.9.9"), 1);
    EXPECT_EQ(compareVersion("1.5.36", "1.5.36"), 0);
    EXPECT_EQ(compareVersion("0.9.9", "1.0.0"), -1);
}

}  // namespace
}  // namespace tellam::infra::changelog
