/*
 * Checks, with no CUPS server, how a printer's state, its accepting flag and its reason keywords
 * become one text, or none when it is ready. A table drives ReadinessReason; the other tests cover
 * the error that wraps such a text and the refusal of empty arguments.
 */
#include "platform/spooler/cups_spooler.h"

#include <gtest/gtest.h>

#include "platform/spooler/fake_spooler.h"

namespace tellam::platform::spooler {
namespace {

TEST(ReadinessReasonTest, FirstMatchingReasonWins) {
    using R = std::vector<std::string>;
    // Precedence lies in the checks, not in the keywords' order: state 5 with "paused" before
    // "offline-report" still gives the offline text. That keyword also counts despite its
    // "-report" suffix, while "media-empty-report" leaves the printer ready.
    struct Case {
        int state;
        bool accepting;
        R reasons;
        std::string want;
    } cases[] = {
        {3, true, R{"none"}, ""},
        {4, true, R{}, ""},
        {3, true, R{"offline-report"}, "打印机脱机（请检查 USB 连接与电源）"},
        {5, true, R{"paused", "offline-report"}, "打印机脱机（请检查 USB 连接与电源）"},
        {5, true, R{"paused"}, "打印队列已暂停"},
        {3, false, R{"none"}, "打印队列已暂停"},
        {3, true, R{"media-empty-error", "media-jam-error"}, "打印机缺纸"},
        {3, true, R{"media-jam"}, "打印机卡纸"},
        {3, true, R{"cover-open-error"}, "打印机盖未关闭"},
        {3, true, R{"door-open"}, "打印机盖未关闭"},
        {3, true, R{"marker-supply-empty-error"}, "打印机缺墨"},
        {3, true, R{"toner-empty"}, "打印机缺墨"},
        {3, true, R{"output-area-full-error"}, "出纸口已满"},
        {3, true, R{"spool-area-full"}, "打印机报错"},
        // A job being sent, or just sent: busy, not faulty.
        {4, true, R{"connecting-to-device"}, ""},
        {4, true, R{"cups-waiting-for-job-completed"}, ""},
        {3, true, R{"connecting-to-device", "cups-waiting-for-job-completed"}, ""},
        {4, true, R{"connecting-to-device", "media-empty-error"}, "打印机缺纸"},
        {4, true, R{"connecting-to-device", "other"}, "打印机报错"},
        // Warnings and reports leave the printer ready.
        {3, true, R{"media-empty-warning", "toner-low-report", "cups-waiting-for-job-completed-report"}, ""},
        {3, true, R{"media-empty-report"}, ""},
    };
    for (const auto& c : cases) {
        // The label guards against an empty list, where reasons[0] would be undefined.
        EXPECT_EQ(ReadinessReason(c.state, c.accepting, c.reasons), c.want)
            << c.state << " " << (c.reasons.empty() ? "" : c.reasons[0]);
    }
}

TEST(ReadinessReasonTest, UnavailableKeepsTheSentinel) {
    auto e = Unavailable("打印机缺纸");
    EXPECT_TRUE(e.Is(ErrPrinterUnavailable));
    EXPECT_EQ(e.Text(), "打印机当前不可用: 打印机缺纸");
}

TEST(CupsSpoolerTest, RefusesEmptyInputWithoutTheServer) {
    // The exact texts tell a refused argument from a failed connection, and job id 0 says that no
    // job was made.
    CupsSpooler s;
    auto no_name = s.PrintRaw("", "x");
    EXPECT_EQ(no_name.jobId, 0u);
    ASSERT_FALSE(no_name.status);
    EXPECT_EQ(no_name.status.error().Text(), "打印机名称为空");
    auto no_data = s.PrintRaw("p", "");
    ASSERT_FALSE(no_data.status);
    EXPECT_EQ(no_data.status.error().Text(), "打印数据为空");
    auto duplex = s.SupportsDuplex("");
    ASSERT_FALSE(duplex);
    EXPECT_TRUE(duplex.error().Is(ErrPrinterUnavailable));
}

}  // namespace
}  // namespace tellam::platform::spooler
