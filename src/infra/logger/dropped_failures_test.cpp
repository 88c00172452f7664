#include "infra/logger/dropped_failures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tellam::infra::logger {
namespace {

using ::testing::HasSubstr;

class DroppedFailuresTest : public ::testing::Test {
protected:
    void TearDown() override { SetDroppedFailureSink(nullptr); }
};

TEST_F(DroppedFailuresTest, GoToTheLoggerWhileItLivesThenToStandardError) {
    auto sink = std::make_shared<MemorySink>();
    auto log = std::make_shared<Logger>(sink);
    ReportDroppedFailuresTo(log);

    Ignore(Status(Fail("磁盘已满")), "只是缓存");
    auto records = sink->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["level"], "WARN");
    EXPECT_EQ(records[0]["msg"], "已忽略的失败");
    EXPECT_EQ(records[0]["reason"], "只是缓存");
    EXPECT_EQ(records[0]["error"], "磁盘已满");
    EXPECT_THAT(records[0]["at"].get<std::string>(), HasSubstr("src/infra/logger/dropped_failures_test.cpp:"));

    log.reset();
    ::testing::internal::CaptureStderr();
    Ignore(Status(Fail("磁盘已满")), "只是缓存");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("已忽略的失败（只是缓存）: 磁盘已满"));
}

// A sink that cannot write drops its own failure, as the rotating file does:
// that drop must reach standard error instead of coming back to the sink.
class FailingSink : public MemorySink {
public:
    void Write(Level level, std::string_view line) override {
        MemorySink::Write(level, line);
        Ignore(Status(Fail("日志文件写入失败")), "记录只能丢掉");
    }
};

TEST_F(DroppedFailuresTest, ADropInsideTheLoggersOwnSinkDoesNotGoRoundAgain) {
    auto sink = std::make_shared<FailingSink>();
    auto log = std::make_shared<Logger>(sink);
    ReportDroppedFailuresTo(log);

    ::testing::internal::CaptureStderr();
    log->Info("一条记录");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The record, then the sink's drop reported once through the log, whose
    // own drop went to standard error.
    EXPECT_EQ(sink->Lines().size(), 2u);
    EXPECT_THAT(err, HasSubstr("已忽略的失败（记录只能丢掉）: 日志文件写入失败"));
}

}  // namespace
}  // namespace tellam::infra::logger
