/*
 * Runs the path from a config.yaml on disk to a working logger, once per case. Each case writes
 * its YAML into a scoped data folder, loads the configuration and calls New, then checks either
 * the log file or the error prefix.
 */
#include <gtest/gtest.h>

#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"

namespace tellam::infra::logger {
namespace {

struct Case {
    const char* yaml;
    bool ok;
};

class LoggerFromConfig : public ::testing::TestWithParam<Case> {};

TEST_P(LoggerFromConfig, ReadsTheLogMapping) {
    testing::ScopedDataDir data;
    ASSERT_TRUE(platform::fs::EnsureDir(data.data_dir()));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(data.data_dir() / "config.yaml", GetParam().yaml,
                                              platform::fs::FileMode::Private));
    auto cfg = config::New();
    ASSERT_TRUE(cfg) << cfg.error().Text();
    auto log = New(**cfg);
    // The first case has no `log` key at all and still succeeds, with default settings.
    if (GetParam().ok) {
        ASSERT_TRUE(log) << log.error().Text();
        (*log)->Info("写入一条");
        // The sink opens its file on the first record, so the Info call above is what makes it
        // exist.
        EXPECT_TRUE(std::filesystem::exists(data.data_dir() / "logs" / "app.log"));
    } else {
        ASSERT_FALSE(log);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(log.error().Text().rfind("解析日志配置失败: ", 0), 0u) << log.error().Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoggerFromConfig,
                         ::testing::Values(Case{"database:\n  use: sqlite\n", true},
                                           Case{"log:\n  max_size: 1\n  max_backups: 2\n", true},
                                           Case{"log: not-a-mapping\n", false}));

}  // namespace
}  // namespace tellam::infra::logger
