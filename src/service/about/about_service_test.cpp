/*
 * Checks the About answer against fixed notes, damaged notes and the ones built into the program.
 * The fixed notes lack the running version on purpose, and a logger that keeps its records shows
 * which message the constructor wrote.
 */
#include "service/about/about_service.h"

#include <gtest/gtest.h>

#include "infra/validator/encode.h"
#include "tellam/build_info.h"
#include "testing/temp_dir.h"

namespace tellam::service {
namespace {

// Listed oldest first, yet the answer must start with 1.5.10. Compared as text, 1.5.9 would come
// out higher, so this also catches a plain string order.
const char* kNotes = R"({"schemaVersion": 1, "entries": [
  {"version": "1.5.9", "date": "2026-01-01", "items": [{"category": "fix", "text": "修复"}]},
  {"version": "1.5.10", "date": "2026-02-01", "items": [{"category": "new", "text": "新增"}]}]})";

// A logger that keeps its records for the test.
struct Logs {
    // Declared before logger because members are initialised in this order and the logger is built
    // from the sink.
    std::shared_ptr<infra::logger::MemorySink> sink = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<infra::logger::Logger> logger = std::make_shared<infra::logger::Logger>(sink);
    bool Has(std::string_view msg) const {
        for (const auto& r : sink->Records()) {
            if (r["msg"] == msg) return true;
        }
        return false;
    }
};

class AboutServiceTest : public ::testing::Test {
protected:
    testing::ScopedDataDir data_;
};

TEST_F(AboutServiceTest, TheAnswerNamesTheProgramAndTheMachineAndItsNotes) {
    // The null logger also exercises the fallback to a discarding one.
    auto got = NewAboutService(nullptr, kNotes)->About();
    EXPECT_EQ(got.Product.Name, "禾岚会员管理系统");
    EXPECT_EQ(got.Product.Version, build::kVersion);
    EXPECT_EQ(got.Product.BuildMode, "production");
    EXPECT_EQ(got.Runtime.Platform, "linux");
    EXPECT_EQ(got.Runtime.Arch, "amd64");
    EXPECT_EQ(got.Runtime.DataDir, data_.data_dir().string());
    EXPECT_EQ(got.Runtime.LogFile, (data_.data_dir() / "logs" / "app.log").string());
    ASSERT_EQ(got.Changelog.size(), 2u) << "kept although the program's own version is missing";
    EXPECT_EQ(got.Changelog[0].Version, "1.5.10");

    auto json = infra::validator::Encode(got);
    EXPECT_TRUE(json["changelog"].is_array());
    EXPECT_EQ(json["runtime"]["platform"], "linux");
}

TEST_F(AboutServiceTest, DamagedNotesLeaveAnEmptyListAndTheReasonInTheLog) {
    Logs log;
    // Well-formed JSON that the changelog parser must still refuse.
    auto got = NewAboutService(log.logger, "{\"schemaVersion\": 1, \"entries\": [], \"x\": 1}")->About();
    EXPECT_TRUE(got.Changelog.empty());
    EXPECT_TRUE(infra::validator::Encode(got)["changelog"].is_array());
    EXPECT_TRUE(log.Has("内置更新日志加载失败"));
    Logs warn;
    // No call to About is needed, since the version check runs in the constructor.
    NewAboutService(warn.logger, kNotes);
    EXPECT_TRUE(warn.Has("内置更新日志与当前版本不同步"));
}

TEST_F(AboutServiceTest, TheBuiltInNotesHoldThisVersion) {
    Logs log;
    auto got = NewAboutService(log.logger)->About();
    ASSERT_FALSE(got.Changelog.empty());
    // Raising the program's version without adding its release notes on top fails here.
    EXPECT_EQ(got.Changelog[0].Version, build::kVersion);
    EXPECT_FALSE(log.Has("内置更新日志加载失败"));
    EXPECT_FALSE(log.Has("内置更新日志与当前版本不同步"));
}

}  // namespace
}  // namespace tellam::service
