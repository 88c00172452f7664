/*
 * Checks the log settings from parsing to the written file. Two tables feed ParseConfig with
 * mappings it must accept and values it must refuse, a third test covers the conversion of
 * megabytes to bytes, and the last one writes through a real file logger in a temporary folder and
 * parses the lines back.
 */
#include "infra/logger/logger_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "infra/logger/logger.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::infra::logger {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

// Each case compares all five fields, so a key that is absent, null or unknown is also shown to
// leave the defaults alone. The text case covers trimming (" 5 " gives 5) and case folding
// ("False" gives false).
TEST(LoggerConfigTest, ReadsTheLogMapping) {
    struct Case {
        const char* name;
        json tree;
        Config want;
    };
    const Case cases[] = {
        {"empty mapping", json::object(), {}},
        {"every field",
         {{"max_size", 1}, {"max_backups", 2}, {"max_age", 30}, {"compress", true}, {"localtime", true}},
         {1, 2, 30, true, true}},
        {"texts as YAML leaves them",
         {{"max_size", " 5 "}, {"max_backups", "3"}, {"compress", "yes"}, {"localtime", "False"}},
         {5, 3, 0, true, false}},
        {"null and unknown keys", {{"max_size", nullptr}, {"colour", "blue"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = ParseConfig(c.tree);
        ASSERT_TRUE(got) << got.error().Text();
        EXPECT_EQ(got->MaxSize, c.want.MaxSize);
        EXPECT_EQ(got->MaxBackups, c.want.MaxBackups);
        EXPECT_EQ(got->MaxAge, c.want.MaxAge);
        EXPECT_EQ(got->Compress, c.want.Compress);
        EXPECT_EQ(got->Localtime, c.want.Localtime);
    }
}

// The expected text is only a part of the message, since the full one also carries the actual
// value or type. The key in it shows which field was refused.
TEST(LoggerConfigTest, RejectsValuesThatAreNotAMappingOrDoNotFitTheirKind) {
    struct Case {
        json tree;
        const char* text;
    };
    const Case cases[] = {
        {"text", "log 应为映射"},
        {json::array({1, 2}), "log 应为映射"},
        {{{"max_size", "abc"}}, "max_size 应为整数"},
        {{{"max_age", 1.5}}, "max_age 应为整数"},
        {{{"max_backups", true}}, "max_backups 应为整数"},
        {{{"compress", "maybe"}}, "compress 应为是或否"},
        {{{"localtime", 7}}, "localtime 应为是或否"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree.dump());
        auto got = ParseConfig(c.tree);
        ASSERT_FALSE(got);
        EXPECT_THAT(got.error().Text(), HasSubstr(c.text));
    }
}

TEST(LoggerConfigTest, SizeLimitInBytes) {
    constexpr int64_t MB = 1024 * 1024;
    EXPECT_EQ(Config{}.MaxSizeBytes(), 100 * MB);
    EXPECT_EQ(Config{.MaxSize = 1}.MaxSizeBytes(), MB);
    // A negative limit would refuse every record.
    EXPECT_EQ(Config{.MaxSize = -3}.MaxSizeBytes(), 100 * MB);
    // Half the int64_t range in megabytes does not fit in bytes, so the result is pinned to the
    // maximum instead of wrapping.
    EXPECT_EQ(Config{.MaxSize = INT64_MAX / 2}.MaxSizeBytes(), INT64_MAX);
}

TEST(LoggerConfigTest, LoggerWritesJsonRecordsFromInfoUpToTheFile) {
    testing::TempDir tmp;
    const auto file = tmp.path() / "logs" / "app.log";
    // The "logs" folder is not created here: the sink has to make it when the first record
    // arrives.
    auto log = NewWithConfig(Config{}, file);
    log->Log(Level::Debug, "hidden", {});
    log->Info("启动", {{"version", "1.2.3"}, {"count", 3}});
    log->Warn("w");
    log->Error("e", {{"error", Error::New("坏了")}, {"none", std::optional<Error>()}});
    // Invalid UTF-8 must neither throw nor break the line.
    EXPECT_NO_THROW(log->Info("bad \xff\xfe text", {{"raw", "\xc3"}}));

    auto text = platform::fs::ReadFile(file);
    ASSERT_TRUE(text);
    std::vector<nlohmann::ordered_json> recs;
    // Takes only pieces that end in a line feed, so a record written without one would be missing
    // from the count below.
    for (size_t start = 0, nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1) {
        recs.push_back(nlohmann::ordered_json::parse(text->substr(start, nl - start)));
    }
    // Five calls but four records: Debug lies below the logger's Info threshold.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0]["msg"], "启动");
    EXPECT_EQ(recs[0]["level"], "INFO");
    EXPECT_EQ(recs[0]["count"], 3);
    std::vector<std::string> keys;
    for (auto& [k, v] : recs[0].items()) keys.push_back(k);
    // Order matters here, which is why the lines are parsed as ordered_json; plain json would sort
    // the keys.
    EXPECT_THAT(keys, ::testing::ElementsAre("time", "level", "msg", "version", "count"));
    EXPECT_EQ(recs[1]["level"], "WARN");
    EXPECT_EQ(recs[2]["level"], "ERROR");
    EXPECT_EQ(recs[2]["error"], "坏了");
    EXPECT_TRUE(recs[2]["none"].is_null());
    // Each bad byte becomes one U+FFFD, the three bytes EF BF BD: two for \xff\xfe here, one for
    // the lone \xc3 below.
    EXPECT_EQ(recs[3]["msg"], "bad \xEF\xBF\xBD\xEF\xBF\xBD text");
    EXPECT_EQ(recs[3]["raw"], "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tellam::infra::logger
