/*
 * Runs CupsSpooler against a live CUPS server whose queue names and daemon pid come from
 * environment variables, and skips every test when the server or the printing queue is not named.
 * Jobs for the first queue come out at a PrintSink, where their bytes are compared; the second
 * queue is stopped, so its jobs stay held. The last two tests freeze the daemon and point at a
 * dead port.
 */
#include "platform/spooler/cups_spooler.h"

#include <cups/cups.h>
#include <signal.h>

#include <cstdlib>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "testing/print_sink.h"

namespace tellam::platform::spooler {
namespace {

// An unset variable reads as empty, since building a std::string from a null pointer is undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

class CupsSpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so none runs with
        // an empty queue_.
        if (Env("CUPS_SERVER").empty() || Env("TELLAM_TEST_CUPS_QUEUE").empty()) {
            GTEST_SKIP() << "no private CUPS server (run under scripts/with-cups)";
        }
        queue_ = Env("TELLAM_TEST_CUPS_QUEUE");
        stopped_ = Env("TELLAM_TEST_CUPS_STOPPED");
    }

    std::string queue_, stopped_;
    CupsSpooler spooler_;
};

TEST_F(CupsSpoolerTest, RawJobReachesTheDeviceUnchanged) {
    testing::PrintSink sink(testing::CupsSinkPort());
    ASSERT_TRUE(sink.Listening());
    // More than two chunks, with every byte value, NULs included.
    std::string data;
    // 39 full rounds of 0 to 255 (9984 bytes) plus 16 more, so a lost, shifted or converted byte
    // shows in the comparison.
    for (int i = 0; i < 10000; ++i) data += static_cast<char>(i % 256);
    auto out = spooler_.PrintRaw(queue_, data);
    ASSERT_TRUE(out.status) << out.status.error().LogText();
    EXPECT_GT(out.jobId, 0u);
    auto got = sink.NextJob(std::chrono::seconds(10));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, data);
}

TEST_F(CupsSpoolerTest, ListGivesEachQueueOnceSortedWithoutDefault) {
    auto list = spooler_.List();
    ASSERT_TRUE(list) << list.error().LogText();
    ASSERT_EQ(list->size(), 2u);
    // Holds only while the first queue's name sorts before the stopped one's.
    EXPECT_EQ((*list)[0].Name, queue_);
    EXPECT_EQ((*list)[1].Name, stopped_);
    EXPECT_FALSE((*list)[0].IsDefault);
    auto duplex = spooler_.SupportsDuplex(queue_);
    ASSERT_TRUE(duplex) << duplex.error().LogText();
    EXPECT_FALSE(*duplex);
}

TEST_F(CupsSpoolerTest, ReadinessNamesTheReason) {
    EXPECT_TRUE(spooler_.CheckReady(queue_));

    auto stopped = spooler_.CheckReady(stopped_);
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().Is(ErrPrinterUnavailable));
    EXPECT_EQ(stopped.error().Text(), "打印机当前不可用: 打印队列已暂停");

    auto unknown = spooler_.CheckReady("no-such-queue");
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().Is(ErrPrinterUnavailable));
    EXPECT_TRUE(unknown.error().Text().starts_with("打印机当前不可用: 打印机不存在或驱动异常（")) << unknown.error().Text();

    auto empty = spooler_.CheckReady("");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().Text(), "打印机当前不可用: 未选择打印机");
}

TEST_F(CupsSpoolerTest, JobHeldByAStoppedQueueIsIncompleteWithItsId) {
    auto out = spooler_.PrintRaw(stopped_, "held");
    ASSERT_FALSE(out.status);
    EXPECT_TRUE(out.status.error().Is(ErrPrintIncomplete));
    // The id comes back beside the failure because the job was made and may still print.
    EXPECT_GT(out.jobId, 0u);
}

TEST_F(CupsSpoolerTest, FrozenServerIsOfflineWithinTheBound) {
    const pid_t pid = static_cast<pid_t>(std::atoi(Env("TELLAM_TEST_CUPSD_PID").c_str()));
    // A missing pid parses as 0, and kill(0, ...) would stop the test's own process group.
    ASSERT_GT(pid, 0);
    // A stopped process keeps its sockets open but answers nothing, so only a time-out ends the
    // call. SIGCONT goes out before the next ASSERT, which would return early and leave the daemon
    // frozen.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    auto st = spooler_.CheckReady(queue_);
    const auto took = std::chrono::steady_clock::now() - start;
    ::kill(pid, SIGCONT);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "打印机当前不可用: 打印服务器离线");
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(CupsSpoolerTest, UnreachableServerIsOffline) {
    // libcups keeps its server per thread: a thread of its own points at a
    // port nobody listens on.
    auto st = std::async(std::launch::async, [] {
                  cupsSetServer("127.0.0.1:1");
                  return CupsSpooler().CheckReady("tellam-receipt");
              }).get();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "打印机当前不可用: 打印服务器离线");
}

}  // namespace
}  // namespace tellam::platform::spooler
