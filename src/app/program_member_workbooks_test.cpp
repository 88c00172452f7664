// The member workbooks in the real program without a display: the file
// dialogs answered through the bridge's test aid, the files read back
// through our own reader.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

#include "platform/xlsx/xlsx_reader.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Hands the program the answers for its coming file dialogs, in the order the dialogs will open,
// so it has to run before the bridge call that opens them. The ASSERTs here return only from this
// helper: after a failure the calling test goes on.
void AnswerDialog(BridgedProgram& p, json answers) {
    httplib::Client client(p.Url());
    auto r = client.Post("/bridge/test/dialogs", {{"Authorization", "Bearer " + p.Token()}},
                         json{{"answers", std::move(answers)}}.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
}


// The export's header row in column order. The position counts: the phone has index 2, and the
// test reads it back with Cell(2).
const std::vector<std::string> kHeaders = {"会员编号", "昵称",           "手机号",         "微信",   "性别",
                                           "会员等级", "生日",           "余额（元）",     "累计充值（元）",
                                           "累计赠送（元）", "积分",     "最后充值时间",   "最后消费时间",
                                           "创建时间", "备注"};

// Exports one member under two accounts, then imports a workbook with one good and two bad rows.
// The second login stays in force, so the import and the final list run as the cashier too.
TEST(ProgramMemberWorkbooks, ExportMasksForACashierAndImportCreatesOnlyTheGoodRows) {
    testing::TempDir dir;
    BridgedProgram p;
    ASSERT_TRUE(p.Start({"--test-dialogs"}));
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    const uint64_t level = p.Ok("MemberLevel", "List")[0]["id"];
    p.Ok("Member", "Create", json::array({{{"phone", "13812345678"}, {"nickname", "张三"}, {"levelId", level}}}));

    // Account 1 sees the full phone; the cashier without the permission a masked one.
    const std::string full = (dir.path() / "full.xlsx").string();
    AnswerDialog(p, json::array({{{"path", full}}}));
    EXPECT_EQ(p.Ok("Member", "ExportExcel", json::array({json::object()}))["path"], full);
    p.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    // Chosen without an extension on purpose: the export has to add ".xlsx" itself and report the
    // path it really wrote.
    const std::string masked = (dir.path() / "masked").string();
    AnswerDialog(p, json::array({{{"path", masked}}}));
    auto exported = p.Ok("Member", "ExportExcel", json::array({json::object()}));
    EXPECT_EQ(exported["count"], 1);
    EXPECT_EQ(exported["path"], masked + ".xlsx");
    for (const auto& [path, phone] : {std::pair{full, "13812345678"}, std::pair{masked + ".xlsx", "138****5678"}}) {
        auto sheet = testing::ReadFirstSheet(path);
        EXPECT_EQ(sheet.At(1).Cells(15), kHeaders) << path;
        // Rows count from 1 and cells from 0, so this is the phone of the first member below the
        // header.
        EXPECT_EQ(sheet.At(2).Cell(2), phone) << path;
    }

    // The import: a phone as a number, a date cell, a bad gender, a phone
    // twice, a blank row followed by data.
    const std::string in = (dir.path() / "in.xlsx").string();
    // The writer counts rows from 0 while the import reports them from 1: what is written to row 2
    // here comes back as row 3 in the failures.
    lxw_workbook* wb = workbook_new(in.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* header[] = {"昵称", "手机号", "性别", "生日", "会员等级", "备注"};
    for (int c = 0; c < 6; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), header[c], nullptr);
    worksheet_write_string(ws, 1, 0, "李四", nullptr);
    // Stored as a double, the phone must come back as the plain digits "13800000001", with no
    // exponent or decimal part.
    worksheet_write_number(ws, 1, 1, 13800000001.0, nullptr);
    worksheet_write_string(ws, 1, 2, "男", nullptr);
    // 32874 is the day serial of 1990-01-01, the birthday expected in the list below.
    worksheet_write_number(ws, 1, 3, 32874, date);
    worksheet_write_string(ws, 2, 0, "王五", nullptr);
    worksheet_write_string(ws, 2, 1, "13800000002", nullptr);
    worksheet_write_string(ws, 2, 2, "Male", nullptr);
    // This phone already belongs to the member created at the start of the test.
    worksheet_write_string(ws, 3, 0, "赵六", nullptr);
    worksheet_write_string(ws, 3, 1, "13812345678", nullptr);
    worksheet_write_string(ws, 5, 0, "不读", nullptr);
    worksheet_write_string(ws, 5, 1, "13800000003", nullptr);
    // Closing is what writes the file and frees the workbook, so it must come before the import
    // opens the path.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const std::string report = (dir.path() / "report.xlsx").string();
    // The import opens two dialogs: the first picks the file to read, the second the place for the
    // report on the failed rows.
    AnswerDialog(p, json::array({{{"path", in}}, {{"path", report}}}));
    auto imported = p.Ok("Member", "ImportMembers");
    // Three rows, not four: reading ends at the blank row 5, so the valid-looking row 6 is neither
    // imported nor counted as failed.
    EXPECT_EQ(imported["total"], 3);
    EXPECT_EQ(imported["success"], 1);
    EXPECT_EQ(imported["failed"], 2);
    EXPECT_EQ(imported["reportPath"], report);
    EXPECT_EQ(imported["failures"], json::parse(R"([
        {"row": 3, "phone": "13800000002", "reason": "性别须填写“男/女/保密”或留空"},
        {"row": 4, "phone": "13812345678", "reason": "该手机号已存在会员档案"}])"));
    auto listed = p.Ok("Member", "List", json::array({json::object()}));
    // The member made by hand and the one imported row; the imported one is listed first.
    EXPECT_EQ(listed["total"], 2);
    EXPECT_EQ(listed["list"][0]["phone"], "13800000001");
    EXPECT_EQ(listed["list"][0]["birthday"], "1990-01-01");
    EXPECT_EQ(listed["list"][0]["gender"], "male");
    // The reason for input row 4 stands in row 4 of the report too, in its ninth column.
    EXPECT_EQ(testing::ReadFirstSheet(report).At(4).Cell(8), "该手机号已存在会员档案");
}

}  // namespace
}  // namespace tellam::app
