/*
 * Runs the print controller over a SQLite stack, a temporary config file and a fake spooler. The
 * settings service and the receipt printer share one config, one spooler and one clock, so a
 * setting or a printer fault made by a test is seen by both. Refusals are checked by field or
 * message text, and successes by the file or by the jobs the spooler took.
 */
#include "controller/print/print_controller.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "platform/spooler/fake_spooler.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/log_records.h"
#include "testing/temp_config.h"

namespace tellam::controller {
namespace {

namespace keys = infra::config::keys;
using platform::spooler::FakeSpooler;
using platform::spooler::Unavailable;
using testing::FieldErrors;

class PrintControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s_.Open(testing::Engine::SQLite)) GTEST_FAIL() << "no database";
        receipts_ = std::make_shared<service::ReceiptPrinter>(config_.cfg, s_.log, nullptr, nullptr, service::TimesCardSource{}, spooler_,
                                                     BroadcastTo(s_.events), clock_, service::ReceiptPrinter::Options{});
        // The lambda reads store_fails_ at each call, so a test can make the store lookup fail
        // after SetUp has run.
        auto settings = service::NewPrintSettingsService(
            {config_.cfg, s_.log, spooler_,
             [this] { return store_fails_ ? Result<model::Store>(Fail("库坏了")) : s_.stores->Get(); },
             &clock_});
        print_ = std::make_shared<PrintController>(settings, s_.guard, s_.validator, receipts_);
        // Account 1 passes the manager check; tests for other roles log in again.
        s_.LogIn(1);
    }

    testing::ControllerStack s_;
    testing::TempConfig config_;
    std::shared_ptr<FakeSpooler> spooler_ = std::make_shared<FakeSpooler>();
    // 2024-03-07 09:05:04 in the tests' zone.
    base::FakeClock clock_{std::chrono::system_clock::from_time_t(1709773504)};
    bool store_fails_ = false;
    // Declared after the clock and the spooler, so that it and print_ are destroyed before them.
    std::shared_ptr<service::ReceiptPrinter> receipts_;
    std::shared_ptr<PrintController> print_;
};

TEST_F(PrintControllerTest, SaveChecksThePrinterAndWritesTheFile) {
    // Kept to show that the three refused saves below leave the file untouched.
    const std::string before = config_.FileText();
    // The blanks are trimmed to an empty name, which is refused because printing is being switched
    // on.
    EXPECT_EQ(FieldErrors(print_->SavePrintSettings({true, "   ", 58, true, true, true})),
              (std::vector<base::FieldError>{{"printer", "开启打印前请先选择打印机"}}));
    // With printing off the empty printer passes, so the width of 76 is the first error.
    EXPECT_EQ(FieldErrors(print_->SavePrintSettings({false, "", 76, true, true, true})).at(0).Field, "paperWidth");
    EXPECT_EQ(FieldErrors(print_->SavePrintSettings({false, std::string(256, 'p'), 58, true, true, true})).at(0).Field,
              "printer");
    EXPECT_EQ(config_.FileText(), before);

    EXPECT_TRUE(print_->SavePrintSettings({false, "", 80, true, false, false}));
    ASSERT_TRUE(print_->SavePrintSettings({true, " XP-58 ", 80, false, true, false}));
    // Read back through a reopened config, so the checks see what reached the file and not the
    // values in memory.
    auto reopened = config_.Reopened();
    EXPECT_TRUE(reopened->Get(keys::PrintEnabled));
    EXPECT_EQ(reopened->Get(keys::PrintPrinter), "XP-58");
    EXPECT_EQ(reopened->Get(keys::PrintPaperWidth), 80);
    EXPECT_FALSE(reopened->Get(keys::PrintOnRecharge));

    // A failed write is returned; the values stay for this run.
    config_.FailWrites();
    EXPECT_FALSE(print_->SavePrintSettings({true, "XP-80", 58, true, true, true}));
    EXPECT_EQ(config_.cfg->Get(keys::PrintPrinter), "XP-80");
}

TEST_F(PrintControllerTest, WritesNeedAManagerReadsALogin) {
    s_.LogIn(s_.AddAccount("cashier1", "cashier"));
    EXPECT_TRUE(print_->GetPrintSettings());
    EXPECT_TRUE(print_->ListPrinters());
    // No receipt is held under "7"; a login is enough for the answer to be taken.
    EXPECT_TRUE(print_->ResolveOfflinePrint({"7", true}));
    // Both requests are valid in themselves, so the refusal can come only from the manager check.
    EXPECT_EQ(print_->SavePrintSettings({false, "", 58, true, true, true}).error().Text(), "仅店长可使用该功能");
    EXPECT_EQ(print_->TestPrint({"XP-58", 58}).error().Text(), "仅店长可使用该功能");

    ASSERT_TRUE(s_.session->Clear());
    EXPECT_EQ(print_->GetPrintSettings().error().Text(), "未登录");
    EXPECT_EQ(print_->ListPrinters().error().Text(), "未登录");
    EXPECT_EQ(print_->ResolveOfflinePrint({"7", true}).error().Text(), "未登录");
}

TEST_F(PrintControllerTest, TestPrintSendsOnThisThreadOrSaysWhyNot) {
    // A store that can't be read must not stop the test page: its name is left blank and a warning
    // is logged.
    store_fails_ = true;
    ASSERT_TRUE(print_->TestPrint({" XP-58 ", 80}));
    auto jobs = spooler_->Jobs();
    ASSERT_EQ(jobs.size(), 1u);  // printed before the call returned, printing off in the settings
    EXPECT_EQ(jobs[0].printer, "XP-58");
    // The clock has not moved since the print, so building the page again gives the same bytes.
    // The name is the trimmed one.
    EXPECT_EQ(jobs[0].data, service::BuildTestPage("", "XP-58", {80}, clock_.Now()));
    EXPECT_EQ(testing::Warnings(*s_.logSink).at(0)["msg"], "测试打印：读取门店信息失败，抬头留空");

    // A printer that is not ready gets no job: its reason comes back with "，未发送测试页" added, and the
    // job count stays at 1.
    spooler_->SetNotReady("XP-58", Unavailable("打印机缺纸"));
    EXPECT_EQ(print_->TestPrint({"XP-58", 58}).error().Text(), "打印机缺纸，未发送测试页");
    EXPECT_EQ(spooler_->Jobs().size(), 1u);

    // Ready again, so that the next calls get as far as the print error.
    spooler_->SetNotReady("XP-58", std::nullopt);
    spooler_->SetPrintError(platform::spooler::ErrPrintIncomplete);
    EXPECT_EQ(print_->TestPrint({"XP-58", 58}).error().Text(),
              "打印机未响应，测试页仍在打印队列中；请检查 USB 连接与电源");
    // Only the incomplete print gets a text of its own; this error comes through unchanged.
    spooler_->SetPrintError(Error::New("写入打印数据失败"));
    EXPECT_EQ(print_->TestPrint({"XP-58", 58}).error().Text(), "写入打印数据失败");

    EXPECT_EQ(FieldErrors(print_->TestPrint({"  ", 58})).at(0).Field, "printer");
    EXPECT_EQ(FieldErrors(print_->TestPrint({"XP-58", 76})).at(0).Field, "paperWidth");
}

TEST_F(PrintControllerTest, ResolveOfflinePrintNeedsATokenAndPassesTheAnswer) {
    EXPECT_EQ(FieldErrors(print_->ResolveOfflinePrint({"", true})).at(0).Field, "token");
    EXPECT_TRUE(print_->ResolveOfflinePrint({"404", true}));

    // Set on the config directly, since no receipt is printed or held while printing is off.
    config_.cfg->Set(keys::PrintEnabled, true);
    config_.cfg->Set(keys::PrintPrinter, "XP-58");
    spooler_->SetNotReady("XP-58", Unavailable("打印队列已暂停"));
    model::Recharge r;
    r.ID = 3;
    receipts_->PrintRecharge(r, "", "", {});
    // The event is already out when PrintRecharge returns, so no wait is needed here.
    ASSERT_EQ(s_.Emitted(service::kReceiptPrintOffline).size(), 1u);
    spooler_->SetNotReady("XP-58", std::nullopt);
    // The first receipt held gets the token "1"; the answer for "404" above used up no number.
    ASSERT_TRUE(print_->ResolveOfflinePrint({"1", true}));
    // The job may arrive after the answer has returned, hence the wait of up to ten seconds.
    EXPECT_TRUE(spooler_->WaitForJobs(1, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tellam::controller
