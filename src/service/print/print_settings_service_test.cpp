/*
 * Tests the settings service with a temporary configuration, a fake spooler, a log kept in memory
 * and a fixed clock, so no printer is needed. The cases cover the fallback for a bad width, the
 * list of printers and the layout of the test page; saving and sending are not exercised here.
 */
#include "service/print/print_settings_service.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "infra/printer/receipt_text.h"
#include "platform/spooler/fake_spooler.h"
#include "testing/log_records.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

namespace keys = infra::config::keys;
using platform::spooler::FakeSpooler;

class PrintSettingsServiceTest : public ::testing::Test {
protected:
    testing::TempConfig config_;
    std::shared_ptr<infra::logger::MemorySink> sink_ = std::make_shared<infra::logger::MemorySink>();
    std::shared_ptr<FakeSpooler> spooler_ = std::make_shared<FakeSpooler>();
    // 2024-03-07 09:05:04 in the tests' zone.
    base::FakeClock clock_{std::chrono::system_clock::from_time_t(1709773504)};
    // Declared last because the service keeps a plain pointer to clock_: members are destroyed in
    // reverse order, so the clock outlives it. The nullptr is the store source.
    std::shared_ptr<PrintSettingsService> settings_ = NewPrintSettingsService(
        {config_.cfg, std::make_shared<infra::logger::Logger>(sink_), spooler_, nullptr, &clock_});
};

TEST_F(PrintSettingsServiceTest, FreshSettingsAndABadWidthAnswers58) {
    EXPECT_EQ(settings_->Settings(), (PrintSettings{false, "", 58, true, true, true}));
    config_.cfg->Set(keys::PrintPaperWidth, 76);
    EXPECT_EQ(settings_->Settings().PaperWidth, 58);
    auto warnings = testing::Warnings(*sink_);
    // One warning for two reads: the first read found the valid default of 58.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["msg"], "打印设置：纸宽配置非法，按 58mm 处理");
    EXPECT_EQ(warnings[0]["value"], 76);
}

TEST_F(PrintSettingsServiceTest, ListPrintersKeepsOrderAndDefault) {
    // The default printer stands second, so a list sorted by default would fail the test.
    spooler_->SetPrinters({{"A", false}, {"B", true}});
    auto list = settings_->Printers();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<PrinterInfo>{{"A", false}, {"B", true}}));
    spooler_->SetListError(Error::New("枚举打印机失败"));
    EXPECT_EQ(settings_->Printers().error().Text(), "枚举打印机失败");
}

TEST_F(PrintSettingsServiceTest, TestPageLinesInOrder) {
    const std::string page = BuildTestPage("小店", "XP-58", {58}, clock_.Now());
    // The expected page is built with the same Document calls, so this pins the lines, their order
    // and their styles, not the printer's byte codes.
    infra::printer::Document d({58});
    d.Init().Align(infra::printer::Alignment::Center).Bold(true).DoubleSize(true).Line("打印测试");
    d.DoubleSize(false).Bold(false).Line("小店").Divider('-').Align(infra::printer::Alignment::Left);
    d.Pair("打印机", "XP-58").Pair("纸宽", "58mm").Pair("时间", "2024-03-07 09:05:04");
    d.Divider('-').Align(infra::printer::Alignment::Center).Line("打印正常").Feed(3).Cut();
    EXPECT_EQ(page, d.Bytes());
    // Without a store name its line is left out.
    EXPECT_EQ(BuildTestPage("", "XP-58", {80}, clock_.Now()).find(infra::printer::EncodeGBK("小店")),
              std::string::npos);
}

}  // namespace
}  // namespace tellam::service
