// The commission exports in the real program without a display: the save
// dialogs answered through the bridge's test aid, the workbook read back
// through our own reader, the picture checked byte for byte.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/fs/atomic_file.h"
#include "platform/xlsx/xlsx_reader.h"
#include "tellam/seed_config.h"
#include "testing/program_process.h"
#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Exports the commission summary workbook and the employee detail picture from a running program,
// then checks the reply, the dialog that was asked for and the file on disk. The fixture's SetUp
// logs in as admin and books one partly refunded sale with a commission shared by two employees,
// and the tests build on those figures. A test hands in its dialog answers with Answer before the
// export call that uses them, and afterwards reads back what was asked with Asked. The last test
// logs in as a cashier and expects both exports to be refused.
const std::string kPNG = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR";
// A file saved from this text is compared with kPNG, so the two have to be changed together.
// Twelve bytes make exactly sixteen base64 characters, so there is no padding.
constexpr const char* kPNGBase64 = "iVBORw0KGgpJSERS";

class ProgramCommissionExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.Start({"--test-dialogs"}));
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 10000}}}));
        const uint64_t item = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
        for (const char* name : {"张三", "李四"}) p_.Ok("Employee", "Create", json::array({{{"name", name}}}));
        const json listed = p_.Ok("Employee", "List", json::array({json::object()}));
        // The ids are kept in list order, and the workbook rows rely on it: staff_[0] must be 张三
        // and staff_[1] 李四.
        for (const auto& e : listed["list"]) staff_.push_back(e["id"]);
        ASSERT_EQ(staff_.size(), 2u);
        // A sale of 100 yuan at 10 % split 60/40, then a quarter refunded.
        const json bill = p_.Ok("Bill", "Checkout",
                                json::array({{{"memberId", 0},
                                              {"items", json::array({{{"itemId", item}, {"quantity", 1}}})},
                                              {"cashPay", 10000},
                                              {"payChannel", "cash"}}}));
        // The refund is booked before the commission is saved, so the expected figures hold only
        // if saving on the sale also reaches a refund that already exists.
        p_.Ok("Bill", "Refund", json::array({{{"id", bill["id"]}, {"refundCash", 2500}}}));
        // The type filter leaves the refund's own record out, so the first row is the sale.
        const uint64_t sale = p_.Ok("Trade", "List", json::array({{{"type", "consume"}}}))["list"][0]["id"];
        // Rate and shares are in basis points: 1000 of 10000 on 10000 fen gives 1000 fen of
        // commission, and the shares 6000 and 4000 add up to the whole.
        p_.Ok("Trade", "SaveCommissionSettings",
              json::array({{{"tradeId", sale},
                            {"employeeIds", staff_},
                            {"commissionMode", "ratio"},
                            {"performanceMode", "actual"},
                            {"commissionRateBp", 1000},
                            {"shares", json::array({{{"employeeId", staff_[0]}, {"shareBp", 6000}},
                                                    {{"employeeId", staff_[1]}, {"shareBp", 4000}}})}}}));
    }

    // Answers are used in the order given, one for each dialog. A failed assertion here leaves
    // this helper but not the calling test, which is marked failed and runs on.
    void Answer(json answers) {
        httplib::Client client(p_.Url());
        auto r = client.Post("/bridge/test/dialogs", {{"Authorization", "Bearer " + p_.Token()}},
                             json{{"answers", std::move(answers)}}.dump(), "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
    }
    // Gives the dialogs asked so far under "asked", oldest first, or a JSON null if no response
    // came back.
    json Asked() {
        httplib::Client client(p_.Url());
        auto r = client.Get("/bridge/test/dialogs", {{"Authorization", "Bearer " + p_.Token()}});
        return r ? json::parse(r->body) : json();
    }

    // Declared before the program, so it is destroyed after it and the folder outlives the process
    // that writes there.
    testing::TempDir dir_;
    BridgedProgram p_;
    std::vector<uint64_t> staff_;
};


// The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0644
// fails on those too. If stat fails, that is recorded and the zeroed struct gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(ProgramCommissionExport, TheWorkbookGoesWhereTheDialogSaysWithTheXlsxSuffixAndACancelWritesNothing) {
    // The name is chosen without a suffix, so the reply and the file on disk must both show the
    // one added by the export.
    const std::string chosen = (dir_.path() / "summary").string();
    Answer(json::array({{{"path", chosen}}}));
    const json done = p_.Ok("CommissionStats", "ExportExcel", json::array({json::object()}));
    EXPECT_EQ(done["path"], chosen + ".xlsx");
    EXPECT_EQ(done["canceled"], false);
    // Counts the two employee rows, not the total row beneath them.
    EXPECT_EQ(done["count"], 2);
    const json asked = Asked()["asked"].back();
    EXPECT_EQ(asked["title"], "选择提成汇总表保存位置");
    EXPECT_EQ(asked["filters"], json::parse(R"([{"name": "Excel 工作簿", "patterns": ["*.xlsx"]}])"));

    // 1000 fen of commission less the refund's 250, split 60/40; employees get the default level.
    const auto sheet = testing::ReadFirstSheet(chosen + ".xlsx");
    // Just the endings of the title and exporter lines are fixed here; whatever stands before them
    // may vary.
    EXPECT_TRUE(sheet.At(1).Cell(0).ends_with("员工提成汇总表")) << sheet.At(1).Cell(0);
    EXPECT_TRUE(sheet.At(3).Cell(0).ends_with("导出人：管理员")) << sheet.At(3).Cell(0);
    EXPECT_EQ(sheet.At(5).Cell(2), "姓名");
    using Cells = std::vector<std::string>;
    // 张三 has 600 fen from the sale less 150 for the refund, so 4.50. The performance is 60 % of
    // the 7500 fen kept, so 45.00, and the 2 counts the sale and the refund.
    EXPECT_EQ(sheet.At(6).Cells(7), (Cells{"1", std::to_string(staff_[0]), "张三", "普通员工", "4.50", "45.00", "2"}));
    EXPECT_EQ(sheet.At(7).Cells(7), (Cells{"2", std::to_string(staff_[1]), "李四", "普通员工", "3.00", "30.00", "2"}));
    // The total adds up the employees' counts, so two trades shared by two people show as 4.
    EXPECT_EQ(sheet.At(8).Cells(7), (Cells{"合计", "", "", "", "7.50", "75.00", "4"}));

    const std::string cancelledPath = (dir_.path() / "never.xlsx").string();
    Answer(json::array({{{"cancel", true}}}));
    const json cancelled = p_.Ok("CommissionStats", "ExportExcel", json::array({json::object()}));
    // A cancelled dialog is a successful reply with an empty path and a zero count, not an error.
    EXPECT_EQ(cancelled, json::parse(R"({"path": "", "canceled": true, "count": 0})"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir_.path())) ++files;
    // Counting the whole folder also catches a temporary file left beside the workbook.
    EXPECT_EQ(files, 1u) << "only the first workbook";
}

TEST_F(ProgramCommissionExport, ThePictureMustBeAPNGAndIsSavedReadableByAll) {
    const auto request = [&](const std::string& dataUrl) {
        return json::array({{{"employeeId", staff_[0]}, {"startDate", "2026-01-01"}, {"dataUrl", dataUrl}}});
    };
    EXPECT_EQ(p_.Err("CommissionStats", "ExportEmployeeDetailImage",
                     request("data:image/jpeg;base64,/9j/4AAQSkZJRg=="))["message"],
              "图片格式必须是 PNG");
    EXPECT_EQ(Asked()["asked"].size(), 0u) << "no dialog for a refused picture";

    // One name lacks the suffix and must gain it; the other ends in upper case and must stay as
    // chosen, without a second suffix.
    const std::string asDataUrl = (dir_.path() / "pic").string();
    const std::string asBase64 = (dir_.path() / "BARE.PNG").string();
    Answer(json::array({{{"path", asDataUrl}}, {{"path", asBase64}}}));
    EXPECT_EQ(p_.Ok("CommissionStats", "ExportEmployeeDetailImage",
                    request(std::string("data:image/png;base64,") + kPNGBase64)),
              (json{{"path", asDataUrl + ".png"}, {"canceled", false}}));
    // Bare base64 without the data URL prefix is accepted as well, and uses the second answer.
    EXPECT_EQ(p_.Ok("CommissionStats", "ExportEmployeeDetailImage", request(kPNGBase64))["path"], asBase64);
    // The refused picture asked for nothing, so the first entry belongs to the data URL export.
    const json asked = Asked()["asked"][0];
    EXPECT_EQ(asked["title"], "选择提成明细图片保存位置");
    // The start date loses its dashes, and as the request has no end date, nothing follows the
    // dash after it.
    EXPECT_EQ(asked["fileName"], "提成明细_员工" + std::to_string(staff_[0]) + "_20260101-.png");
    EXPECT_EQ(asked["filters"], json::parse(R"([{"name": "PNG 图片", "patterns": ["*.png"]}])"));
    for (const auto& path : {asDataUrl + ".png", asBase64}) {
        EXPECT_EQ(ModeOf(path), 0644u) << path;
        auto bytes = platform::fs::ReadFile(path);
        ASSERT_TRUE(bytes) << path;
        EXPECT_EQ(*bytes, kPNG) << path;
    }
}

TEST_F(ProgramCommissionExport, ACashierMayExportNothing) {
    p_.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    // Logs in over the admin's session without a logout; the refusals below show that the new
    // account's role counts.
    p_.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    EXPECT_EQ(p_.Err("CommissionStats", "ExportExcel", json::array({json::object()}))["message"], "仅店长可使用该功能");
    // The picture is in a form the export accepts from a manager, so its format cannot be the
    // cause of the refusal.
    EXPECT_EQ(p_.Err("CommissionStats", "ExportEmployeeDetailImage",
                     json::array({{{"employeeId", staff_[0]}, {"dataUrl", kPNGBase64}}}))["message"],
              "仅店长可使用该功能");
}

}  // namespace
}  // namespace tellam::app
