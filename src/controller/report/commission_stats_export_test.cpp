/*
 * Runs both exports end to end with scripted save dialogs, writing real files into a temporary
 * folder and reading them back. Answers are queued before a call, and the dialogs keep what they
 * were asked, so the tests can check the suggested names and also that no dialog appeared. SetUp
 * logs in a manager; the last test replaces that login with a cashier.
 */
#include <gtest/gtest.h>

#include "controller/report/commission_image.h"
#include "base/clock.h"
#include "controller/report/commission_stats_controller.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "platform/fs/atomic_file.h"
#include "testing/commission_stats_deps.h"
#include "testing/controller_stack.h"
#include "testing/scripted_dialogs.h"
#include "testing/temp_dir.h"
#include "testing/window_fakes.h"
#include "testing/xlsx_files.h"

namespace tellam::controller {
namespace {

using model::LocalMidnight;
using namespace std::chrono_literals;

// The PNG signature and the text of a chunk name, enough to pass the export's check but no picture
// that could be drawn.
const std::string kExportPNG = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR";
// Carries the same twelve bytes as kExportPNG, which the test compares with the saved file, so the
// two must change together.
constexpr const char* kPNGDataURL = "data:image/png;base64,iVBORw0KGgpJSERS";

// The exports with scripted dialogs; the statistics themselves are the
// service's (an empty range will do here).
class CommissionStatsExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!stack_.Open(testing::Engine::SQLite)) GTEST_SKIP() << stack_.tdb.skipReason;
        auto d = testing::CommissionStatsDepsOn(stack_, windows_, clock_);
        // Puts the scripted dialogs in before the deps are moved into the controller; dialogs_
        // stays shared, so a test can queue answers later.
        d.dialogs = dialogs_;
        stats_ = NewCommissionStats(std::move(d));
        model::Employee e;
        e.Name = "阿一";
        ASSERT_TRUE(model::Insert(*stack_.tdb.db, e, base::SystemClock().Now()));
        employee_ = e.ID;
        stack_.LogIn(stack_.AddAccount("boss", "manager"));
    }

    // A valid request for all of March 2026 unless the given data URL or name spoils it. The empty
    // default name leads to the generated one.
    CommissionEmployeeImageExportRequest Picture(std::string dataURL, std::string filename = {}) const {
        CommissionEmployeeImageExportRequest r;
        r.EmployeeID = employee_;
        r.StartDate = "2026-03-01";
        r.EndDate = "2026-03-31";
        r.DataURL = std::move(dataURL);
        r.Filename = std::move(filename);
        return r;
    }
    std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

    testing::ControllerStack stack_;
    testing::TempDir dir_;
    // Also the export time printed in the workbook: midnight plus 15 hours reads 15:00.
    base::FakeClock clock_{LocalMidnight(2026, 3, 31) + 15h};
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<testing::ScriptedDialogs> dialogs_ = std::make_shared<testing::ScriptedDialogs>();
    std::shared_ptr<CommissionStatsController> stats_;
    uint64_t employee_ = 0;
};

TEST_F(CommissionStatsExportTest, ThePictureIsCheckedBeforeAnyDialogAndSavedWhereChosen) {
    // A picture that is no PNG, or no application yet: no dialog at all.
    EXPECT_TRUE(stats_->ExportEmployeeDetailImage(Picture("data:image/gif;base64,R0lG")).error().Is(ErrImageNotPNG));
    // The picture is good this time, so the error can only come from the application not being
    // ready.
    windows_->ready = false;
    EXPECT_TRUE(stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL)).error().Is(ErrAppNotReady));
    windows_->ready = true;
    // Looks back on both failed calls above.
    EXPECT_TRUE(dialogs_->asked.empty());

    dialogs_->answers.push_back(Path("PIC.PNG"));
    // The suggested name and the chosen path differ on purpose: the file must land at the path
    // from the dialog, whatever name the page sent.
    auto saved = stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL, "../a<b>.PNG"));
    ASSERT_TRUE(saved) << saved.error().Text();
    // The upper-case ending counts as a PNG suffix, so no second one is added.
    EXPECT_EQ(saved->Path, Path("PIC.PNG"));
    EXPECT_FALSE(saved->Canceled);
    EXPECT_EQ(dialogs_->LastSave().Message, "选择提成明细图片保存位置");
    EXPECT_EQ(dialogs_->LastSave().DefaultFilename, "a_b_.PNG");
    ASSERT_EQ(dialogs_->LastSave().Filters.size(), 1u);
    EXPECT_EQ(dialogs_->LastSave().Filters[0].DisplayName, "PNG 图片");
    EXPECT_EQ(dialogs_->LastSave().Filters[0].Pattern, "*.png");
    EXPECT_TRUE(dialogs_->LastSave().CanCreateDirectories);
    EXPECT_EQ(*platform::fs::ReadFile(saved->Path), kExportPNG);

    // Without a name of its own the picture is named after the employee and range.
    auto cancelled = stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL));
    // The one queued answer is used up, and the dialog then reports a cancel. That is a success
    // with Canceled set, not an error.
    ASSERT_TRUE(cancelled) << cancelled.error().Text();
    EXPECT_TRUE(cancelled->Canceled);
    EXPECT_EQ(cancelled->Path, "");
    EXPECT_EQ(dialogs_->LastSave().DefaultFilename, "提成明细_员工" + std::to_string(employee_) + "_20260301-20260331.png");

    // A dialog failure and a folder that is gone are the caller's to hear.
    dialogs_->answers.push_back(Fail("对话框出错"));
    EXPECT_EQ(stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL)).error().Text(), "对话框出错");
    // The folder "gone" does not exist. Saving must fail and must not create it, even though the
    // dialog itself allows new folders.
    dialogs_->answers.push_back(Path("gone/pic"));
    EXPECT_FALSE(stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL)));
    EXPECT_FALSE(std::filesystem::exists(Path("gone")));
}

TEST_F(CommissionStatsExportTest, TheWorkbookNamesTheStoreAndTheExporter) {
    // A failing summary opens no dialog.
    auto reversed = stats_->ExportExcel({"2026-03-02", "2026-03-01", false});
    ASSERT_FALSE(reversed);
    EXPECT_EQ(reversed.error().Text(), "开始日期不能晚于结束日期");
    // The summary is computed before the dialog, so its error arrives with nothing asked.
    EXPECT_TRUE(dialogs_->asked.empty());

    // Written through a separate repository on the same database; the controller reads the name at
    // export time.
    ASSERT_TRUE(repository::NewStoreRepository(stack_.tdb.db, base::SystemClock())->Update({"禾岚小店", "", "", ""}));
    dialogs_->answers.push_back(Path("march.XLSX"));
    // The end is left empty and becomes the clock's day, 31 March, as the suggested file name
    // below shows.
    auto done = stats_->ExportExcel({"2026-03-01", "", true});
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(done->Path, Path("march.XLSX"));
    EXPECT_EQ(done->Count, 1);  // the active employee, without data
    EXPECT_EQ(dialogs_->LastSave().Message, "选择提成汇总表保存位置");
    EXPECT_EQ(dialogs_->LastSave().DefaultFilename, "提成汇总_20260301-20260331.xlsx");
    const auto sheet = testing::ReadFirstSheet(done->Path);
    // Rows count from 1 and cells from 0, so this is the top left cell, and the employee's name
    // further down is in the third column of row 6.
    EXPECT_EQ(sheet.At(1).Cell(0), "禾岚小店 · 员工提成汇总表");
    // The manager has no nickname: the user name stands in.
    EXPECT_EQ(sheet.At(3).Cell(0), "导出时间：2026-03-31 15:00\u3000导出人：boss");
    EXPECT_EQ(sheet.At(6).Cell(2), "阿一（本期无记录）");

    windows_->ready = false;
    // An empty request is valid and its summary succeeds, so the call gets as far as the
    // application check.
    EXPECT_TRUE(stats_->ExportExcel({}).error().Is(ErrAppNotReady));
}

TEST_F(CommissionStatsExportTest, ACashierExportsNothing) {
    stack_.LogIn(stack_.AddAccount("cashier1", "cashier"));
    // The request is valid, so the refusal is due to the role alone.
    EXPECT_TRUE(stats_->ExportExcel({}).error().Is(ErrManagerOnly));
    EXPECT_TRUE(stats_->ExportEmployeeDetailImage(Picture(kPNGDataURL)).error().Is(ErrManagerOnly));
    // Neither refused export got as far as asking for a file.
    EXPECT_TRUE(dialogs_->asked.empty());
}

}  // namespace
}  // namespace tellam::controller
