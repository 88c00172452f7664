// The print settings and the receipt queue against the private CUPS server
// of scripts/with-cups: what reaches the queue's device is checked at the
// sink the test owns.
#include <iconv.h>

#include <cstdlib>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "controller/print/print_controller.h"
#include "infra/config/keys.h"
#include "infra/printer/receipt_text.h"
#include "platform/spooler/cups_spooler.h"
#include "testing/controller_stack.h"
#include "testing/print_sink.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;
using namespace std::chrono_literals;

// An unset variable gives an empty string, since building a std::string from a null pointer is
// undefined. Unset and empty therefore look the same to the caller.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The text lines of a receipt, GBK decoded, the ESC/POS commands left out.
std::vector<std::string> ReceiptLines(const std::string& b) {
    std::string text;
    for (std::size_t i = 0; i < b.size();) {
        const auto c = static_cast<unsigned char>(b[i]);
        // ESC, FS and GS open a command. A GBK trail byte is 0x40 or above, so these values can't
        // turn up inside a Chinese character.
        if (c == 0x1b || c == 0x1c || c == 0x1d) {
            const char cmd = i + 1 < b.size() ? b[i + 1] : 0;
            // ESC @ and FS & are two bytes long, GS V with its feed is four, and the rest are
            // taken as three: 1b 61 01 is skipped whole. A receipt that starts using a command of
            // another length needs a case here, or its arguments end up in the text.
            i += (cmd == '\x40' || cmd == '\x26') ? 2 : cmd == 'V' ? 4 : 3;
            continue;
        }
        text += b[i++];
    }
    iconv_t cd = iconv_open("UTF-8", "GBK");
    // Two GBK bytes become at most three in UTF-8 and an ASCII byte stays one, so twice the size
    // is enough.
    std::string utf8(text.size() * 2 + 4, '\0');
    char* src = text.data();
    char* dst = utf8.data();
    std::size_t sl = text.size(), dl = utf8.size();
    iconv(cd, &src, &sl, &dst, &dl);
    iconv_close(cd);
    // iconv lowers dl by the bytes it writes, so the size less dl is the length of the decoded
    // text.
    utf8.resize(utf8.size() - dl);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line counts once its newline is found: "a\nb" gives "a" alone, and text after the last
    // newline is dropped.
    for (std::size_t nl; (nl = utf8.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(utf8.substr(start, nl - start));
    }
    return lines;
}

// Wires the controller to a real CUPS queue, with the system clock in place of a fake one, so
// times can be matched by pattern only. Without the server and queue variables the tests are
// skipped and do not fail.
class PrintOnCupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        queue_ = Env("TELLAM_TEST_CUPS_QUEUE");
        if (Env("CUPS_SERVER").empty() || queue_.empty()) {
            GTEST_SKIP() << "no private CUPS server (run under scripts/with-cups)";
        }
        ASSERT_TRUE(s_.Open(testing::Engine::SQLite));
        s_.LogIn(1);
        receipts_ = std::make_shared<service::ReceiptPrinter>(
            config_.cfg, s_.log, [this] { return s_.stores->Get(); }, [] { return std::string("店长"); },
            service::TimesCardSource{}, spooler_, BroadcastTo(s_.events), base::SystemClock(), service::ReceiptPrinter::Options{});
        auto settings = service::NewPrintSettingsService(
            {config_.cfg, s_.log, spooler_, [this] { return s_.stores->Get(); }, &base::SystemClock()});
        print_ = std::make_shared<PrintController>(settings, s_.guard, s_.validator, receipts_);
    }

    // Runs one of the CUPS command-line tools against the private server.
    static void Cups(const std::string& tool, const std::string& queue) {
        // A fatal assertion leaves this function only, so the calling test carries on after a
        // failed tool. The tool's output is discarded; its name in the message tells which one
        // failed.
        ASSERT_EQ(std::system((tool + " " + queue + " >/dev/null 2>&1").c_str()), 0) << tool;
    }

    std::string queue_;
    testing::ControllerStack s_;
    testing::TempConfig config_;
    std::shared_ptr<platform::spooler::CupsSpooler> spooler_ = std::make_shared<platform::spooler::CupsSpooler>();
    std::shared_ptr<service::ReceiptPrinter> receipts_;
    std::shared_ptr<PrintController> print_;
};

TEST_F(PrintOnCupsTest, TestPageReachesTheDevice) {
    // Listening before the print is sent, so that the device has somewhere to deliver the job.
    testing::PrintSink sink(testing::CupsSinkPort());
    ASSERT_TRUE(sink.Listening());
    for (int64_t width : {58, 80}) {
        // Printing is not switched on in the config: the test page takes its printer and width
        // from the request.
        auto st = print_->TestPrint({queue_, width});
        ASSERT_TRUE(st) << st.error().LogText();
        auto job = sink.NextJob(10s);
        ASSERT_TRUE(job);
        const auto lines = ReceiptLines(*job);
        // A row has 48 columns on 80 mm paper and 32 on 58 mm.
        const std::size_t cols = width == 80 ? 48 : 32;
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], "打印测试");
        EXPECT_EQ(lines[1], std::string(cols, '-'));  // no store name: its line is left out
        EXPECT_TRUE(std::regex_match(lines[2], std::regex("打印机 +" + queue_))) << lines[2];
        EXPECT_TRUE(std::regex_match(lines[3], std::regex("纸宽 +" + std::to_string(width) + "mm"))) << lines[3];
        EXPECT_TRUE(std::regex_match(lines[4], std::regex("时间 +\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"))) << lines[4];
        // Padding and time take one byte per column, so the line is 34 bytes long at 58 mm and 50
        // at 80 mm.
        EXPECT_EQ(lines[4].size(), cols - 4 + 6) << "the time ends at the last column";  // 时间: 4 columns in 6 bytes
        EXPECT_EQ(lines[5], std::string(cols, '-'));
        EXPECT_EQ(lines[6], "打印正常");
    }
}

TEST_F(PrintOnCupsTest, StoppedQueueHoldsTheReceiptAndSendPrintsItAfterwards) {
    testing::PrintSink sink(testing::CupsSinkPort());
    ASSERT_TRUE(sink.Listening());
    config_.cfg->Set(keys::PrintEnabled, true);
    config_.cfg->Set(keys::PrintPrinter, queue_);
    // Stopped before the checkout, so that the receipt meets a queue that is not ready.
    Cups("cupsdisable", queue_);
    service::BillResponse bill;
    bill.ID = 31;
    bill.TotalAmount = bill.PaidAmount = bill.CashPay = 1500;
    bill.Items = {{1, "洗剪吹", 1500, {}, 1, 0, {}, 0, ""}};
    receipts_->PrintCheckout(bill, service::CheckoutKind::Ordinary);
    // Started again before the first assertion that can leave the test, so a failure does not
    // leave the queue stopped for the tests that follow.
    Cups("cupsenable", queue_);
    auto held = s_.Emitted(service::kReceiptPrintOffline);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].data["token"], "1");
    EXPECT_EQ(held[0].data["target"], "pos");
    EXPECT_EQ(held[0].data["ref"], 31);
    EXPECT_EQ(held[0].data["message"], "打印队列已暂停");
    // The queue is running again by now, so a receipt already handed to CUPS would come out within
    // this wait. Its absence shows that the program itself holds it.
    EXPECT_FALSE(sink.NextJob(500ms)) << "nothing is sent while the operator decides";

    ASSERT_TRUE(print_->ResolveOfflinePrint({"1", true}));
    auto job = sink.NextJob(10s);
    ASSERT_TRUE(job);
    const auto lines = ReceiptLines(*job);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "消费小票"), lines.end());
    // The paper width is not set, so the default of 32 columns applies: 4 for the label, 3 for
    // "#31" and 25 spaces between. Whole lines are compared, so the padding has to match exactly.
    EXPECT_NE(std::find(lines.begin(), lines.end(), infra::printer::pairText("单号", "#31", 32)), lines.end());
    EXPECT_TRUE(s_.Emitted(service::kReceiptPrintFailed).empty());
}

TEST_F(PrintOnCupsTest, CheckoutReceiptReachesTheDeviceAtItsWidth) {
    testing::PrintSink sink(testing::CupsSinkPort());
    ASSERT_TRUE(sink.Listening());
    config_.cfg->Set(keys::PrintEnabled, true);
    config_.cfg->Set(keys::PrintPrinter, queue_);
    service::BillResponse bill;
    bill.ID = 52;
    // Amounts are in hundredths: 2000 is printed as 20.00.
    bill.TotalAmount = bill.PaidAmount = bill.CashPay = 2000;
    // The channel gives the paid amount its label, here 微信支付.
    bill.PayChannel = model::PayChannel("wechat");
    bill.Items = {{1, "洗剪吹", 2000, {}, 1, 0, {}, 0, ""}};
    for (int64_t width : {58, 80}) {
        // Changed between two receipts of the same printer object, which has to pick up the width
        // for each receipt anew.
        config_.cfg->Set(keys::PrintPaperWidth, width);
        receipts_->PrintCheckout(bill, service::CheckoutKind::Ordinary);
        auto job = sink.NextJob(10s);
        // On a missing job the message tells whether the receipt was held, and why, or failed.
        ASSERT_TRUE(job) << width << ": " << s_.Emitted(service::kReceiptPrintOffline).size() << " held " << (s_.Emitted(service::kReceiptPrintOffline).empty() ? "" : s_.Emitted(service::kReceiptPrintOffline)[0].data.dump()) << ", "
                         << s_.Emitted(service::kReceiptPrintFailed).size() << " failed";
        const auto lines = ReceiptLines(*job);
        const int cols = width == 80 ? 48 : 32;
        // The bill names no member, so the receipt shows 散客.
        for (const auto& [left, right] : std::vector<std::pair<std::string, std::string>>{
                 {"单号", "#52"}, {"会员", "散客"}, {"合计", "20.00"}, {"微信支付", "20.00"}}) {
            const auto want = infra::printer::pairText(left, right, cols);
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << width << ": " << left;
            // Checks the expected line itself: it must fill the row to the last column, with a
            // Chinese character counted as two.
            EXPECT_EQ(infra::printer::DisplayWidth(want), cols);
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), "消费小票"), lines.end()) << width;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "谢谢惠顾"), lines.end()) << width;
    }
    EXPECT_TRUE(s_.Emitted(service::kReceiptPrintFailed).empty());
}

// Checkouts one right after another: the queue is still busy with a
// receipt, or has only just finished it, when the next is sent. None is held
// for the operator to decide on.
TEST_F(PrintOnCupsTest, BackToBackReceiptsAllPrint) {
    testing::PrintSink sink(testing::CupsSinkPort());
    ASSERT_TRUE(sink.Listening());
    config_.cfg->Set(keys::PrintEnabled, true);
    config_.cfg->Set(keys::PrintPrinter, queue_);
    service::BillResponse bill;
    bill.TotalAmount = bill.PaidAmount = bill.CashPay = 1200;
    bill.Items = {{1, "洗剪吹", 1200, {}, 1, 0, {}, 0, ""}};
    for (uint64_t id : {61, 62, 63}) {
        bill.ID = id;
        receipts_->PrintCheckout(bill, service::CheckoutKind::Ordinary);
        // Waits for the job at the sink and not for CUPS to report it finished, so the next
        // checkout falls into the gap where the queue may still look busy.
        ASSERT_TRUE(sink.NextJob(10s)) << "receipt #" << id;
    }
    auto held = s_.Emitted(service::kReceiptPrintOffline);
    EXPECT_TRUE(held.empty()) << held.size() << " held, the first: " << (held.empty() ? "" : held[0].data.dump());
    EXPECT_TRUE(s_.Emitted(service::kReceiptPrintFailed).empty());
}

}  // namespace
}  // namespace tellam::controller
