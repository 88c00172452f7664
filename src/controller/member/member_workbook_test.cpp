// The member workbooks through the bound methods: the export, the import
// template and the import, with scripted file dialogs, read back through
// our own reader.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <deque>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <variant>

#include "base/clock.h"
#include "controller/member/member_controller.h"
#include "service/member/member_import_book.h"
#include "model/dates.h"
#include "platform/xlsx/xlsx_reader.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "testing/controller_stack.h"
#include "testing/member_rows.h"
#include "testing/scripted_dialogs.h"
#include "testing/temp_dir.h"
#include "testing/window_fakes.h"
#include "testing/xlsx_files.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using testing::Engine;
using Cells = std::vector<std::string>;
using testing::ScriptedDialogs;
namespace xlsx = platform::xlsx;


// Sets the keyword alone; the other fields keep their defaults and do not narrow the search.
MemberExportRequest Keyword(std::string keyword) {
    MemberExportRequest r;
    r.Keyword = std::move(keyword);
    return r;
}

class MemberWorkbookTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) return;
        auto levels = repository::NewMemberLevelRepository(s_.tdb.db, base::SystemClock());
        auto list = levels->List();
        // The store has to come with at least one level, since nothing here adds one and level_ is
        // used for every member inserted.
        ASSERT_TRUE(list && !list->empty());
        level_ = list->front();
        members_ = service::NewMemberService(repository::NewMemberRepository(s_.tdb.db, clock_), levels,
                                             repository::NewBillRepository(s_.tdb.db, clock_), clock_);
        // The controller gets the address of clock_. Members are destroyed in reverse order, so
        // clock_ has to stay declared before ctl_.
        ctl_ = NewMemberController(members_, s_.guard, s_.validator, windows_, {}, MemberFiles{dialogs_, &clock_});
    }

    uint64_t AddMember(std::string phone, std::string nickname = "会员") {
        model::Member m;
        m.Nickname = std::move(nickname);
        m.Phone = std::move(phone);
        m.LevelID = level_.ID;
        m.AdminID = 1;
        m.CreatedAt = clock_.Now();
        // Moves on so that the next member is created later. It also shifts the stamp in default
        // file names: after one member at 14:30:07 the clock reads 14:30:08.
        clock_.Advance(1s);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns the id. Insert fills in m.ID.
        EXPECT_TRUE(model::Insert(*s_.tdb.db, m, base::SystemClock().Now()));
        return m.ID;
    }

    std::filesystem::path Path(const std::string& name) const { return dir_.path() / name; }
    const SaveFileOptions& LastSave() const { return dialogs_->LastSave(); }

    // Starts at 2024-03-05 14:30:07 local time and moves only when told to, so stamps can be
    // compared as exact text.
    base::FakeClock clock_{model::LocalMidnight(2024, 3, 5) + 14h + 30min + 7s};
    testing::ControllerStack s_;
    testing::TempDir dir_;
    model::MemberLevel level_;
    std::shared_ptr<service::MemberService> members_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<MemberController> ctl_;
};

TEST_P(MemberWorkbookTest, NothingWithoutALoginOrBeforeTheApplication) {
    // With a member stored, an empty search result cannot be the reason why no dialog appears.
    AddMember("13800000001");
    EXPECT_TRUE(ctl_->ExportExcel({}).error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->DownloadImportTemplate().error().Is(infra::session::ErrNotLoggedIn));
    EXPECT_TRUE(ctl_->ImportMembers().error().Is(infra::session::ErrNotLoggedIn));
    s_.LogIn(1);
    // Now logged in, the same three calls get as far as the check of the application. The login is
    // therefore checked first.
    windows_->ready = false;
    EXPECT_EQ(ctl_->ExportExcel({}).error().Text(), "应用尚未就绪");
    EXPECT_EQ(ctl_->DownloadImportTemplate().error().Text(), "应用尚未就绪");
    EXPECT_EQ(ctl_->ImportMembers().error().Text(), "应用尚未就绪");
    // None of the six calls above may have reached a dialog.
    EXPECT_TRUE(dialogs_->asked.empty());
}

TEST_P(MemberWorkbookTest, ExportWritesEveryColumnOfTheMembersFound) {
    s_.LogIn(1);
    // Nothing found: no dialog, no file.
    auto none = ctl_->ExportExcel(Keyword("139"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Count, 0);
    EXPECT_FALSE(none->Canceled);
    EXPECT_TRUE(dialogs_->asked.empty());
    // One character above the limit of 50. The message starts with the label of the field, not its
    // name.
    EXPECT_EQ(ctl_->ExportExcel(Keyword(std::string(51, 'a'))).error().Text(), "搜索关键词长度不能超过50个字符");

    model::Member full;
    full.Nickname = "=1+1";  // a text, never a formula
    full.Phone = "13812345678";
    full.WechatID = "wxid_abc";
    full.Gender = model::Gender("male");
    full.LevelID = level_.ID;
    full.Birthday = model::LocalMidnight(1990, 1, 1);
    // Amounts are stored in hundredths of the unit shown in the sheet, so 1 is the smallest amount
    // and has to come out as 0.01.
    full.Balance = 1;
    full.TotalRecharge = 125000;
    full.TotalGift = 2550;
    full.Points = -3;
    full.LastRechargeAt = model::LocalMidnight(2024, 3, 1) + 9h + 5min + 3s;
    full.LastConsumeAt = model::LocalMidnight(2024, 3, 2) + 21h;
    full.CreatedAt = model::LocalMidnight(2023, 12, 31) + 23h + 59min + 59s;
    full.Remark = "老客户";
    full.AdminID = 1;
    ASSERT_TRUE(model::Insert(*s_.tdb.db, full, base::SystemClock().Now()));
    const uint64_t bare = AddMember("13800000002", "");
    // Written by SQL to get values the export has no name for: an unknown gender and a level that
    // does not exist. Both have to become empty cells and not fail the export.
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE `members` SET `gender` = 'other', `balance` = -1250, `level_id` = 999 WHERE `id` = ?",
                                {bare}));

    // Cancelled: nothing written.
    auto cancelled = ctl_->ExportExcel({});
    // No answer is queued, so the save dialog counts as cancelled.
    ASSERT_TRUE(cancelled) << cancelled.error().Text();
    EXPECT_TRUE(cancelled->Canceled);
    EXPECT_EQ(cancelled->Count, 0);
    // One dialog in all: the empty search and the refused keyword before it asked for none.
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(LastSave().Message, "选择会员导出文件保存位置");
    EXPECT_EQ(LastSave().DefaultFilename, "会员导出_20240305_143008.xlsx");  // one member later
    ASSERT_EQ(LastSave().Filters.size(), 1u);
    EXPECT_EQ(LastSave().Filters[0].DisplayName, "Excel 工作簿");
    EXPECT_EQ(LastSave().Filters[0].Pattern, "*.xlsx");
    EXPECT_TRUE(LastSave().CanCreateDirectories);

    // Chosen without a suffix; the answer has to name the file as it was really written, with
    // .xlsx.
    dialogs_->answers.push_back(Path("导出").string());
    auto done = ctl_->ExportExcel({});
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(done->Count, 2);
    EXPECT_EQ(done->Path, Path("导出.xlsx").string());
    auto sheet = testing::ReadFirstSheet(done->Path);
    EXPECT_EQ(sheet.Name(), "Sheet1");
    // The header and two members. Rows are counted from 1.
    EXPECT_EQ(sheet.LastRow(), 3);
    EXPECT_EQ(sheet.At(1).Cells(15),
              (Cells{"会员编号", "昵称", "手机号", "微信", "性别", "会员等级", "生日", "余额（元）", "累计充值（元）",
                     "累计赠送（元）", "积分", "最后充值时间", "最后消费时间", "创建时间", "备注"}));
    // Newest first: the bare member, then the full one.
    EXPECT_EQ(sheet.At(2).Cells(15), (Cells{std::to_string(bare), "", "13800000002", "", "", "", "", "-12.5", "0", "0",
                                            "0", "", "", "2024-03-05 14:30:07", ""}));
    // Amounts are divided by 100 and lose their trailing zeros: 125000 gives 1250 and 2550 gives
    // 25.5. Points are not scaled, so -3 stays -3. The nickname comes back as the text "=1+1".
    EXPECT_EQ(sheet.At(3).Cells(15),
              (Cells{std::to_string(full.ID), "=1+1", "13812345678", "wxid_abc", "男", level_.Name, "1990-01-01",
                     "0.01", "1250", "25.5", "-3", "2024-03-01 09:05:03", "2024-03-02 21:00:00",
                     "2023-12-31 23:59:59", "老客户"}));
    // The header style, the widths and the frozen header row.
    const std::string styles = testing::ReadZipEntry(done->Path, "xl/styles.xml");
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    EXPECT_NE(styles.find("FFD9E1F2"), std::string::npos);
    EXPECT_NE(styles.find("horizontal=\"center\" vertical=\"center\""), std::string::npos);
    const std::string xml = testing::ReadZipEntry(done->Path, "xl/worksheets/sheet1.xml");
    // A frozen pane whose lower part begins at A2 keeps exactly the first row in view.
    EXPECT_NE(xml.find("topLeftCell=\"A2\""), std::string::npos);
    EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
    // Column 15 is the remark, the last one.
    EXPECT_NE(xml.find("<col min=\"15\" max=\"15\" width=\"40.7109375\""), std::string::npos) << xml.substr(0, 800);

    // The keyword narrows; a path ending in .XLSX is kept as chosen.
    dialogs_->answers.push_back(Path("ONE.XLSX").string());
    // The blanks around the keyword are dropped. "5678" is found in 13812345678 but not in
    // 13800000002, so one member is left.
    auto one = ctl_->ExportExcel(Keyword(" 5678 "));
    ASSERT_TRUE(one) << one.error().Text();
    EXPECT_EQ(one->Count, 1);
    EXPECT_EQ(one->Path, Path("ONE.XLSX").string());

    // A file that cannot be saved: the wrapped error, and no file.
    dialogs_->answers.push_back(Path("no-such-folder/x.xlsx").string());
    auto failed = ctl_->ExportExcel({});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Text(), "保存导出文件失败: 无法创建文件（没有写入权限，或文件正被其他程序占用）");
    // Another dialog failure is the method's.
    dialogs_->answers.push_back(Fail("对话框出错"));
    // This text comes through unchanged, while the failed save above got a prefix naming the step.
    EXPECT_EQ(ctl_->ExportExcel({}).error().Text(), "对话框出错");
}

TEST_P(MemberWorkbookTest, ExportMasksContactsForAnAccountThatMayNotSeeThem) {
    AddMember("13812345678");
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE `members` SET `wechat_id` = 'wxid_abc'", {}));
    // An account of this role starts without the right to see contacts.
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    s_.LogIn(cashier);
    dialogs_->answers.push_back(Path("cashier.xlsx").string());
    auto masked = ctl_->ExportExcel({});
    ASSERT_TRUE(masked) << masked.error().Text();
    // Cells are indexed from 0, so 2 is the phone and 3 the WeChat id. The phone keeps its first
    // three and last four digits.
    EXPECT_EQ(testing::ReadFirstSheet(masked->Path).At(2).Cells(4)[2], "138****5678");
    // "wxid_abc" keeps its first and last letter. The three stars do not tell how many letters
    // they replace.
    EXPECT_EQ(testing::ReadFirstSheet(masked->Path).At(2).Cells(4)[3], "w***c");
    // The permission as stored now counts, not the login's.
    ASSERT_TRUE(s_.tdb.db->Exec("UPDATE `admins` SET `can_view_member_contact` = ? WHERE `id` = ?", {true, cashier}));
    dialogs_->answers.push_back(Path("allowed.xlsx").string());
    auto full = ctl_->ExportExcel({});
    ASSERT_TRUE(full);
    // The expected id 1 relies on a fresh store in which this member is the first.
    EXPECT_EQ(testing::ReadFirstSheet(full->Path).At(2).Cells(4), (Cells{std::to_string(1), "会员", "13812345678", "wxid_abc"}));
}

TEST_P(MemberWorkbookTest, ExportOfAThousandMembers) {
    s_.LogIn(1);
    // One transaction for all the inserts, so the test does not pay for a thousand commits.
    ASSERT_TRUE(s_.tdb.db->WithTx([&](platform::sql::Tx& tx) -> Status {
        for (int i = 0; i < 1000; ++i) {
            model::Member m;
            // Gives 13810000000 to 13810000999: eleven digits each, and no phone twice.
            m.Phone = "138" + std::to_string(10000000 + i);
            m.LevelID = level_.ID;
            m.AdminID = 1;
            TL_CHECK(model::Insert(tx, m, base::SystemClock().Now()));
        }
        return Ok();
    }));
    dialogs_->answers.push_back(Path("all.xlsx").string());
    auto done = ctl_->ExportExcel({});
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(done->Count, 1000);
    auto sheet = testing::ReadFirstSheet(done->Path);
    // A thousand members and the header row.
    EXPECT_EQ(sheet.LastRow(), 1001);
    // The phone of the last row, index 2, has to be there with all its eleven digits.
    EXPECT_EQ(sheet.At(1001).Cell(2).size(), 11u);
    EXPECT_NE(testing::ReadZipEntry(done->Path, "xl/worksheets/sheet1.xml").find("topLeftCell=\"A2\""), std::string::npos);
}

TEST_P(MemberWorkbookTest, TheTemplateHasItsTwoSheets) {
    s_.LogIn(1);
    auto cancelled = ctl_->DownloadImportTemplate();
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->Canceled);
    EXPECT_EQ(LastSave().Message, "选择导入模板保存位置");
    // Unlike the export, the template's name carries no time stamp.
    EXPECT_EQ(LastSave().DefaultFilename, "会员导入模板.xlsx");

    dialogs_->answers.push_back(Path("模板").string());
    auto saved = ctl_->DownloadImportTemplate();
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(saved->Path, Path("模板.xlsx").string());
    auto sheet = testing::ReadFirstSheet(saved->Path);
    EXPECT_EQ(sheet.Name(), "会员导入");
    EXPECT_EQ(sheet.LastRow(), 1);
    // Reads one cell more than the six headings to show that no further column follows.
    EXPECT_EQ(sheet.At(1).Cells(7), (Cells{"昵称", "手机号", "性别", "生日", "会员等级", "备注", ""}));
    const std::string book = testing::ReadZipEntry(saved->Path, "xl/workbook.xml");
    // The order in workbook.xml is the order of the sheets, so the sheet to fill in has to come
    // before the notes.
    EXPECT_LT(book.find("name=\"会员导入\""), book.find("name=\"填写说明\""));
    const std::string notes = testing::ReadZipEntry(saved->Path, "xl/worksheets/sheet2.xml");
    EXPECT_NE(notes.find("<row r=\"12\""), std::string::npos);
    EXPECT_NE(notes.find("说明 sheet 不会被导入，仅用于查阅。"), std::string::npos);
    EXPECT_NE(notes.find("8. 示例行：张先生, 13800000001, 男, 1990-01-01, 普通会员, 老客户"), std::string::npos);
    EXPECT_EQ(notes.find("<row r=\"2\""), std::string::npos) << "row 2 stays empty";
    // The template imports as a workbook with only its header.
    dialogs_->answers.push_back(saved->Path);
    auto imported = ctl_->ImportMembers();
    ASSERT_TRUE(imported) << imported.error().Text();
    // Without a member row there is nothing to report, so no second dialog is asked. Had there
    // been one, it would have found no answer and ReportCanceled would be true.
    EXPECT_EQ(imported->Total, 0);
    EXPECT_FALSE(imported->ReportCanceled);
    // The list has to reach the page as [] and not as null.
    EXPECT_EQ(nlohmann::json(*imported)["failures"], nlohmann::json::array());
}

// An import workbook as libxlsxwriter writes it: texts, a phone typed as a
// number, birthdays as date cells.
struct Sheet {
    // One inner vector for each sheet row. The pair is a day serial and its number format; the
    // format is a bare pointer, so it has to live until the file is written, as a literal does.
    std::vector<std::vector<std::variant<std::string, double, std::pair<double, const char*>>>> rows;
};

// Puts rows[r][c] into sheet row r+1, column c+1. An empty inner vector writes nothing, which
// leaves a gap in the sheet at that row.
void WriteImport(const std::filesystem::path& path, const Sheet& s) {
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (size_t r = 0; r < s.rows.size(); ++r) {
        for (size_t c = 0; c < s.rows[r].size(); ++c) {
            const auto& cell = s.rows[r][c];
            if (const auto* text = std::get_if<std::string>(&cell)) {
                // An empty text writes no cell at all, as in a workbook where the user left the
                // cell blank.
                if (!text->empty()) worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text->c_str(), nullptr);
            } else if (const auto* number = std::get_if<double>(&cell)) {
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), *number, nullptr);
            } else {
                const auto& [serial, code] = std::get<std::pair<double, const char*>>(cell);
                // The format belongs to the workbook, which frees it on closing.
                lxw_format* f = workbook_add_format(wb);
                format_set_num_format(f, code);
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), serial, f);
            }
        }
    }
    // Closing is what writes the file, and it frees the workbook too, so wb must not be used after
    // this.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The six columns of the template and one more, 积分. The import has to accept the extra column and
// leave it out of the report.
const std::vector<std::variant<std::string, double, std::pair<double, const char*>>> kHeader = {
    std::string("昵称"), std::string("手机号"), std::string("性别"), std::string("生日"),
    std::string("会员等级"), std::string("备注"), std::string("积分")};

TEST_P(MemberWorkbookTest, ImportCreatesTheGoodRowsAndReportsTheOthers) {
    s_.LogIn(1);
    using C = std::variant<std::string, double, std::pair<double, const char*>>;
    auto T = [](const char* s) { return C(std::string(s)); };
    Sheet s;
    // Sheet row 1 is the header and 张先生 is row 2. Only he and 钱一 in row 10 are good; rows 3 to 9
    // each fail for one expected reason. Row 4 repeats the phone that row 2 has just created, with
    // blanks around it. "Male" is refused while "female" passes, so case counts. Serial 32874 is
    // 1990-01-01 in both date cells, but a birthday is judged by its formatted text, so "1990/1/1"
    // is refused.
    s.rows = {
        kHeader,
        {T("张先生"), C(13800000001.0), T("男"), C(std::pair{32874.0, "yyyy-mm-dd"}), T(""), T("老客户"), C(99.0)},
        {T("李四"), T("13800000002"), T("secret"), T(""), T("金卡")},
        {T("王五"), T(" 13800000001 "), T("女")},
        {T("赵六"), T("13800000003"), T("Male")},
        {T("孙七")},
        {T("周八"), T("13800000004"), T(""), C(std::pair{32874.0, "yyyy/m/d"})},
        {T("吴九"), T("13800000005"), T(""), T("1990-1-1")},
        {T("郑十"), T("1380000000")},
        {T("钱一"), T("13800000006"), T("female"), T("1990-12-31"), T(level_.Name.c_str()), T(" 备注 ")},
        {},
        {T("冯二"), T("13800000007")},
    };
    WriteImport(Path("in.xlsx"), s);
    // The first answer goes to the dialog that opens the workbook, the second to the one that
    // saves the report.
    dialogs_->answers.push_back(Path("in.xlsx").string());
    dialogs_->answers.push_back(Path("report").string());
    auto r = ctl_->ImportMembers();
    ASSERT_TRUE(r) << r.error().Text();
    // Rows 2 to 10 make nine. The blank row 11 ends the import, so 冯二 in row 12 is neither counted
    // nor created.
    EXPECT_EQ(r->Total, 9);
    EXPECT_EQ(r->Success, 2);
    EXPECT_EQ(r->Failed, 7);
    EXPECT_FALSE(r->Canceled);
    EXPECT_FALSE(r->ReportCanceled);
    // Row is the number seen in the sheet, header included, so the user can find the line. The
    // phone is given with its blanks removed, and is empty when the cell was.
    const std::vector<MemberImportFailure> failures = {
        {3, "13800000002", "会员等级“金卡”不存在"},
        {4, "13800000001", "该手机号已存在会员档案"},
        {5, "13800000003", "性别须填写“男/女/保密”或留空"},
        {6, "", "手机号不能为空"},
        {7, "13800000004", "生日的格式必须是YYYY-MM-DD"},
        {8, "13800000005", "生日的格式必须是YYYY-MM-DD"},
        {9, "1380000000", "手机号格式不正确（必须为11位数字且以1开头）"},
    };
    EXPECT_EQ(r->Failures, failures);
    ASSERT_EQ(dialogs_->asked.size(), 2u);
    const auto& open = std::get<OpenFileOptions>(dialogs_->asked[0]);
    EXPECT_EQ(open.Title, "选择要导入的会员文件");
    EXPECT_TRUE(open.CanChooseFiles);
    EXPECT_FALSE(open.CanChooseDirectories);
    EXPECT_EQ(LastSave().Message, "导入存在失败行，请保存结果报告");
    // Nothing here moved the clock, so the stamp is still its starting time, 14:30:07.
    EXPECT_EQ(LastSave().DefaultFilename, "会员导入结果_20240305_143007.xlsx");

    auto first = members_->ListAll({});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    // The list runs newest first, so the member of row 2 is at the back and the one of row 10 at
    // the front.
    const auto& zhang = first->back();
    // The phone was typed as a number, 13800000001.0, and has to be stored as plain digits.
    EXPECT_EQ(zhang.Phone, "13800000001");
    EXPECT_EQ(zhang.Gender, "male");
    EXPECT_EQ(zhang.Birthday, model::LocalMidnight(1990, 1, 1));
    EXPECT_EQ(zhang.Remark, "老客户");
    // Stored without the blanks that stood around it in the sheet.
    EXPECT_EQ(first->front().Remark, "备注");

    EXPECT_EQ(r->ReportPath, Path("report.xlsx").string());
    auto report = testing::ReadFirstSheet(r->ReportPath);
    EXPECT_EQ(report.Name(), "导入结果");
    // The header and all nine rows: the report lists the successes as well as the failures.
    EXPECT_EQ(report.LastRow(), 10);
    EXPECT_EQ(report.At(1).Cells(9),
              (Cells{"行号", "昵称", "手机号", "性别", "生日", "会员等级", "备注", "导入状态", "失败原因"}));
    EXPECT_EQ(report.At(2).Cells(9), (Cells{"2", "张先生", "13800000001", "男", "1990-01-01", "", "老客户", "成功", ""}));
    // The refused gender "Male" is left blank in the report, and only the reason tells what was
    // wrong.
    EXPECT_EQ(report.At(5).Cells(9),
              (Cells{"5", "赵六", "13800000003", "", "", "", "", "失败", "性别须填写“男/女/保密”或留空"}));
    // A refused birthday, in contrast, is shown as it was read.
    EXPECT_EQ(report.At(7).Cells(9),
              (Cells{"7", "周八", "13800000004", "", "1990/1/1", "", "", "失败", "生日的格式必须是YYYY-MM-DD"}));
}

TEST_P(MemberWorkbookTest, ImportReportDialogCancelledOrFailing) {
    s_.LogIn(1);
    using C = std::variant<std::string, double, std::pair<double, const char*>>;
    Sheet s;
    // Row 2 is good and row 3 has a phone of two digits, so the first run creates one member and
    // has one failure to report.
    s.rows = {kHeader, {C(std::string("甲")), C(std::string("13800000001"))}, {C(std::string("乙")), C(std::string("12"))}};
    WriteImport(Path("in.xlsx"), s);

    dialogs_->answers.push_back(Path("in.xlsx").string());  // then the report dialog is cancelled
    auto cancelled = ctl_->ImportMembers();
    ASSERT_TRUE(cancelled) << cancelled.error().Text();
    EXPECT_TRUE(cancelled->ReportCanceled);
    EXPECT_EQ(cancelled->ReportPath, "");
    // The rows are imported before the report is offered, so cancelling the report takes nothing
    // back.
    EXPECT_EQ(cancelled->Success, 1);
    EXPECT_EQ(cancelled->Failures.size(), 1u);
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "members"), 1);

    // Again: row 2 now fails too; the report cannot be written, which is the
    // method's error, and nothing is undone.
    dialogs_->answers.push_back(Path("in.xlsx").string());
    dialogs_->answers.push_back(Path("no-such-folder/r.xlsx").string());
    // The member from the first run is still stored, so its phone is now taken and neither row
    // succeeds.
    auto failed = ctl_->ImportMembers();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Text(), "保存导入结果报告失败: 无法创建文件（没有写入权限，或文件正被其他程序占用）");
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "members"), 1);

    // Cancelling the file choice imports nothing.
    auto none = ctl_->ImportMembers();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Canceled);
}

// Each case writes one file that has to be refused as a whole, with its exact message. The count
// at the end shows that none of them left a member behind.
TEST_P(MemberWorkbookTest, AnUnreadableOrForeignWorkbookImportsNothing) {
    s_.LogIn(1);
    using C = std::variant<std::string, double, std::pair<double, const char*>>;
    auto T = [](const char* s) { return C(std::string(s)); };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> write;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"the phone first",
         [&](const auto& p) {
             // All six headings are present, but the first two have changed places: the header is
             // matched by position as well as by name.
             WriteImport(p, {{{T("手机号"), T("昵称"), T("性别"), T("生日"), T("会员等级"), T("备注")},
                              {T("13800000001"), T("甲")}}});
         },
         service::ErrImportHeaders.Text()},
        {"a header short of a column",
         [&](const auto& p) { WriteImport(p, {{{T("昵称"), T("手机号"), T("性别"), T("生日"), T("会员等级")}}}); },
         service::ErrImportHeaders.Text()},
        {"no row at all", [&](const auto& p) { WriteImport(p, {}); }, service::ErrImportEmpty.Text()},
        {"not a workbook", [](const auto& p) { std::ofstream(p) << "名单"; },
         "无法打开导入文件: 文件不是有效的 XLSX 工作簿"},
        {"a DOCTYPE",
         [](const auto& p) {
             // Entry 3 is the worksheet. Whatever stood before its <worksheet> tag is replaced by
             // a document type declaration, and the rest of the part stays as it was.
             auto e = testing::MinimalWorkbook("<row r=\"1\"/>");
             e[3].second = "<!DOCTYPE worksheet [<!ENTITY a \"a\">]>" + e[3].second.substr(e[3].second.find("<worksheet"));
             testing::WriteZip(p, e);
         },
         "无法打开导入文件: 工作簿含有不允许的文档类型声明（DOCTYPE）"},
        {"a cell that cannot be read",
         [](const auto& p) {
             // Row 2 points to shared string 3, which the workbook does not have. The header in
             // row 1 is incomplete too, yet the expected message is about reading row 2, so a read
             // failure comes before the header check.
             testing::WriteZip(p, testing::MinimalWorkbook(
                                      "<row r=\"1\"><c t=\"inlineStr\"><is><t>昵称</t></is></c></row><row r=\"2\"><c t=\"s\"><v>3</v></c></row>"));
         },
         "读取导入文件失败: 第 2 行引用了不存在的共享字符串"},
    };
    for (const auto& c : cases) {
        // The name of the case is also its file name, so no case reads the file of another.
        const auto path = Path(std::string(c.what) + ".xlsx");
        c.write(path);
        dialogs_->answers.push_back(path.string());
        auto r = ctl_->ImportMembers();
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().Text(), c.error) << c.what;
    }
    EXPECT_EQ(testing::CountRows(*s_.tdb.db, "members"), 0);
}

// Runs every test above once for each engine; without it the TEST_P bodies would not run.
TL_INSTANTIATE_FOR_ENGINES(MemberWorkbookTest);

}  // namespace
}  // namespace tellam::controller
