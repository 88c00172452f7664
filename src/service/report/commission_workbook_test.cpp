/*
 * Each workbook test saves a file into a temporary directory and checks it from two sides.
 * testing::ReadFirstSheet gives the cell texts as shown, while SheetXml opens the zip's raw XML
 * for what those texts hide, such as cell types, styles and print settings. Employee and Summary
 * build the input in fen, and a test changes an employee's Deleted or Status afterwards when it
 * needs another state. The display name and file name tests call their functions directly and
 * write nothing.
 */
#include "service/report/commission_workbook.h"

#include <map>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "model/dates.h"
#include "platform/xlsx/xlsx_reader.h"
#include "testing/temp_dir.h"
#include "testing/xlsx_files.h"

namespace tellam::service {
namespace {

using namespace std::chrono_literals;
using Cells = std::vector<std::string>;

// Money is in fen, so a `net` of 1050 is expected as 10.50 in the sheet. The employee starts
// active and Deleted is left at its default.
CommissionEmployeeStat Employee(uint64_t id, std::string name, std::string level, bool hasData,
                                         int64_t net, int64_t performance, int64_t trades) {
    CommissionEmployeeStat e;
    e.EmployeeID = id;
    e.EmployeeName = std::move(name);
    e.LevelName = std::move(level);
    e.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
    e.HasData = hasData;
    e.NetCommission = net;
    e.AllocatedPerformance = performance;
    e.TradeCount = trades;
    return e;
}

// Fixes the range that row 2 must print. No total is set here, so the 合计 row the tests expect has
// to come from adding up the employees.
CommissionStatsSummary Summary(std::vector<CommissionEmployeeStat> employees) {
    CommissionStatsSummary s;
    s.StartDate = "2026-01-01";
    s.EndDate = "2026-01-31";
    s.Employees = std::move(employees);
    return s;
}

// One cell of the sheet XML as the file holds it.
struct XmlCell {
    std::string type;  // the t attribute: empty for a number
    std::string value;
    // Tells a cell that is missing from the sheet from one written with a style but no value, as
    // E8 must be.
    bool present = false;
    // The zero-based index that Style() takes; also 0 when the cell has no s attribute.
    int style = 0;
};

// The parts of the written file that the reader does not show: cell types
// and styles, merges, sizes and print settings.
class SheetXml {
public:
    // Loads the three parts once for all lookups. The checks are EXPECT because gtest's fatal
    // assertions cannot be used in a constructor; after a failed load the lookups run on an empty
    // document.
    explicit SheetXml(const std::filesystem::path& path) {
        EXPECT_TRUE(sheet_.load_string(testing::ReadZipEntry(path, "xl/worksheets/sheet1.xml").c_str()));
        EXPECT_TRUE(styles_.load_string(testing::ReadZipEntry(path, "xl/styles.xml").c_str()));
        EXPECT_TRUE(book_.load_string(testing::ReadZipEntry(path, "xl/workbook.xml").c_str()));
    }

    // Finds the cell by its reference, such as "E6". For a text kept in the shared string table
    // the v element holds an index, not the text, so the tests check only the type of text cells
    // here.
    XmlCell Cell(const std::string& ref) const {
        auto c = sheet_.select_node(("//c[@r='" + ref + "']").c_str()).node();
        if (!c) return {};
        return {c.attribute("t").value(), c.child("v").text().get(), true, c.attribute("s").as_int()};
    }
    std::vector<std::string> Merges() const {
        std::vector<std::string> out;
        for (auto m : sheet_.select_nodes("//mergeCell")) out.push_back(m.node().attribute("ref").value());
        return out;
    }
    // Gives the height as written, and "" unless the row is marked as having its own height. A row
    // that is absent from the XML also gives "", which is what row 4 expects.
    std::string RowHeight(int row) const {
        auto r = sheet_.select_node(("//row[@r='" + std::to_string(row) + "']").c_str()).node();
        return r.attribute("customHeight").as_bool() ? r.attribute("ht").value() : "";
    }
    // A missing node or attribute reads as "" in pugixml. EXPECT_EQ with a value therefore fails
    // on an absent setting, while EXPECT_NE with "0" accepts it.
    std::string Attr(const char* path, const char* name) const {
        return sheet_.select_node(path).node().attribute(name).value();
    }
    std::string Text(const char* path) const { return sheet_.select_node(path).node().text().get(); }
    // Keys look like "_xlnm.Print_Area@0": the sheet index is part of the key because every sheet
    // may have its own print area under the same name.
    std::map<std::string, std::string> DefinedNames() const {
        std::map<std::string, std::string> out;
        for (auto n : book_.select_nodes("//definedName")) {
            out[std::string(n.node().attribute("name").value()) + "@" + n.node().attribute("localSheetId").value()] =
                n.node().text().get();
        }
        return out;
    }
    // One entry per col element, not per column. The format lets one element span several columns,
    // so the size check of 7 holds only while each column has its own element.
    std::vector<double> Widths() const {
        std::vector<double> out;
        for (auto c : sheet_.select_nodes("//col")) out.push_back(c.node().attribute("width").as_double());
        return out;
    }

    // What a cell style carries: number format, horizontal alignment, bold,
    // font size, name and colour, fill colour, the left border and wrapping.
    std::string Style(int index) const {
        // The style index is a position among the xf elements, and it must be in range. The node
        // is a handle into styles_, so it outlives the temporary node set.
        auto xf = styles_.select_nodes("//cellXfs/xf")[index].node();
        const int fmtId = xf.attribute("numFmtId").as_int();
        // Number formats are found by id, not by position. Id 0 is the built-in General and has no
        // numFmt element; another id without an element leaves the text empty, so the money format
        // must be listed in the file to match.
        std::string fmt = fmtId == 0 ? "General" : "";
        for (auto f : styles_.select_nodes("//numFmts/numFmt")) {
            if (f.node().attribute("numFmtId").as_int() == fmtId) fmt = f.node().attribute("formatCode").value();
        }
        // Fonts, fills and borders, unlike number formats, are referenced by their position in the
        // list.
        auto font = styles_.select_nodes("//fonts/font")[xf.attribute("fontId").as_int()].node();
        auto fill = styles_.select_nodes("//fills/fill")[xf.attribute("fillId").as_int()].node();
        auto border = styles_.select_nodes("//borders/border")[xf.attribute("borderId").as_int()].node();
        // Absent parts stay empty but keep their separators. Name and colour are joined without
        // one: A2 gives "General|center|10 微软雅黑FF595959|||wrap", with no fill and no border.
        std::string out = fmt + "|" + xf.child("alignment").attribute("horizontal").value() + "|" +
                          (font.child("b") ? "bold " : "") + font.child("sz").attribute("val").value() + " " +
                          font.child("name").attribute("val").value() + font.child("color").attribute("rgb").value() +
                          "|" +
                          fill.child("patternFill").child("fgColor").attribute("rgb").value() + "|" +
                          border.child("left").attribute("style").value() +
                          border.child("left").child("color").attribute("rgb").value();
        if (xf.child("alignment").attribute("wrapText").as_bool()) out += "|wrap";
        // Centring is the expected case and adds no text, so every expected style string demands
        // it without mentioning it.
        if (std::string_view(xf.child("alignment").attribute("vertical").value()) != "center") out += "|not centred";
        return out;
    }

private:
    pugi::xml_document sheet_, styles_, book_;
};


// The 59 seconds prove that the time is cut to the minute: 18:05, not rounded to 18:06.
const auto kExportedAt = model::LocalMidnight(2026, 1, 31) + 18h + 5min + 59s;
const Cells kHeaders = {"序号", "员工号", "姓名", "职级", "净提成（元）", "分摊业绩（元）", "交易笔数"};

TEST(CommissionWorkbookTest, ThreeEmployeesFillRowsSixToEightWithTheTotalsBelow) {
    testing::TempDir dir;
    const auto path = dir.path() / "summary.xlsx";
    // A name of two spaces counts as blank, and the negative amounts check the sign in both the
    // row and the totals.
    auto gone = Employee(9, "  ", "高级", true, -50, -999, 1);
    gone.Deleted = true;
    const auto summary = Summary({Employee(3, "张三", "店长", true, 1050, 20000, 2), gone,
                                  Employee(12, "王五", "  ", false, 0, 0, 0)});
    // The stray spaces are deliberate. The store name keeps its trailing one, hence two spaces
    // before the dot in row 1, while the exporter is trimmed.
    ASSERT_TRUE(WriteCommissionSummaryXLSX(summary, "小店 ", " 老板 ", kExportedAt, path.string()));

    const auto sheet = testing::ReadFirstSheet(path);
    EXPECT_EQ(sheet.Name(), "提成汇总");
    EXPECT_EQ(sheet.At(1).Cell(0), "小店  · 员工提成汇总表");
    EXPECT_EQ(sheet.At(2).Cell(0), "统计区间：2026-01-01 至 2026-01-31");
    EXPECT_EQ(sheet.At(3).Cell(0), "导出时间：2026-01-31 18:05\u3000导出人：老板");
    EXPECT_TRUE(sheet.At(4).Empty());
    EXPECT_EQ(sheet.At(5).Cells(7), kHeaders);
    EXPECT_EQ(sheet.At(6).Cells(7), (Cells{"1", "3", "张三", "店长", "10.50", "200.00", "2"}));
    EXPECT_EQ(sheet.At(7).Cells(7), (Cells{"2", "9", "未知员工（已删除）", "高级", "-0.50", "-9.99", "1"}));
    // Without data the two money cells are blank rather than 0.00, but the trade count still shows
    // 0. A blank level becomes "-".
    EXPECT_EQ(sheet.At(8).Cells(7), (Cells{"3", "12", "王五（本期无记录）", "-", "", "", "0"}));
    // 1050 - 50 + 0 = 1000 fen gives 10.00, 20000 - 999 + 0 = 19001 fen gives 190.01, and the
    // trades are 2 + 1 + 0 = 3.
    EXPECT_EQ(sheet.At(9).Cells(7), (Cells{"合计", "", "", "", "10.00", "190.01", "3"}));
    EXPECT_EQ(sheet.LastRow(), 9);

    const SheetXml xml(path);
    // Numbers stay numbers (yuan, summed in fen), texts stay texts, and the
    // cells of an employee without data are styled but empty.
    EXPECT_EQ(xml.Cell("E6").type, "");
    // The raw number has no trailing zero; the "10.50" read above comes from the cell's number
    // format.
    EXPECT_EQ(xml.Cell("E6").value, "10.5");
    EXPECT_EQ(xml.Cell("E7").value, "-0.5");
    EXPECT_EQ(xml.Cell("E9").value, "10");
    EXPECT_EQ(xml.Cell("F9").value, "190.01");
    EXPECT_EQ(xml.Cell("A6").type, "");
    EXPECT_EQ(xml.Cell("B6").type, "");
    EXPECT_EQ(xml.Cell("G9").type, "");
    // Only "not a number" is asked, so either way of storing a string in the format passes.
    EXPECT_NE(xml.Cell("C6").type, "");
    EXPECT_NE(xml.Cell("D8").type, "");
    EXPECT_TRUE(xml.Cell("E8").present);
    EXPECT_EQ(xml.Cell("E8").value, "");
    // Sharing the style of a filled cell keeps the grid lines unbroken across the gap.
    EXPECT_EQ(xml.Cell("E8").style, xml.Cell("E6").style);

    const std::string border = "thinFFBFBFBF";
    const std::map<std::string, std::string> styles = {
        {"A1", "General|center|bold 18 微软雅黑||"},
        {"A2", "General|center|10 微软雅黑FF595959|||wrap"},
        {"A5", "General|center|bold 11 微软雅黑|FFD9E1F2|" + border + "|wrap"},
        {"C6", "General|left|11 微软雅黑||" + border},
        {"A6", "General|center|11 微软雅黑||" + border},
        {"E6", "#,##0.00|right|11 微软雅黑||" + border},
        {"A9", "General|center|bold 11 微软雅黑|FFDDEBF7|" + border},
        {"E9", "#,##0.00|right|bold 11 微软雅黑|FFDDEBF7|" + border},
        {"G9", "General|center|bold 11 微软雅黑|FFDDEBF7|" + border},
    };
    for (const auto& [ref, want] : styles) EXPECT_EQ(xml.Style(xml.Cell(ref).style), want) << ref;

    // The last merge follows the totals row: A9:D9 with three employees, A6:D6 with none.
    EXPECT_EQ(xml.Merges(), (Cells{"A1:G1", "A2:G2", "A3:G3", "A9:D9"}));
    const std::map<int, std::string> heights = {{1, "32"}, {2, "20"}, {3, "20"}, {4, ""}, {5, "24"},
                                                {6, "22"}, {8, "22"}, {9, "22"}};
    for (const auto& [row, want] : heights) EXPECT_EQ(xml.RowHeight(row), want) << row;
    const std::vector<double> widths = xml.Widths();
    ASSERT_EQ(widths.size(), 7u);
    const double want[] = {6, 10, 22, 14, 16, 16, 12};
    // The file holds the width with the cell padding the format adds.
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(widths[i], want[i] + 0.71, 0.01) << i;

    EXPECT_EQ(xml.Attr("//pageSetup", "paperSize"), "9");
    EXPECT_EQ(xml.Attr("//pageSetup", "orientation"), "portrait");
    // A height of 0 lets the print run to as many pages as the rows need, while the width is still
    // fitted to one page.
    EXPECT_EQ(xml.Attr("//pageSetup", "fitToHeight"), "0");
    EXPECT_NE(xml.Attr("//pageSetup", "fitToWidth"), "0");  // absent means 1
    // This switch turns fitting on; without it Excel ignores fitToWidth and fitToHeight.
    EXPECT_EQ(xml.Attr("//sheetPr/pageSetUpPr", "fitToPage"), "1");
    EXPECT_EQ(xml.Attr("//printOptions", "horizontalCentered"), "1");
    EXPECT_EQ(xml.Attr("//sheetView", "showGridLines"), "0");
    for (const auto& [name, value] : std::map<const char*, const char*>{
             {"left", "0.5"}, {"right", "0.5"}, {"top", "0.6"}, {"bottom", "0.6"}, {"header", "0.3"}, {"footer", "0.3"}}) {
        EXPECT_EQ(xml.Attr("//pageMargins", name), value) << name;
    }
    EXPECT_EQ(xml.Text("//headerFooter/oddFooter"), "&C第 &P 页 / 共 &N 页");
    // The attribute defaults to true in the format, so absent is accepted as well.
    EXPECT_NE(xml.Attr("//headerFooter", "scaleWithDoc"), "0");
    // The print names are Excel's built-in names of the sheet (scoped to it,
    // as the library writes them); the sheet name is quoted.
    EXPECT_EQ(xml.DefinedNames(), (std::map<std::string, std::string>{
                                      {"_xlnm.Print_Area@0", "'提成汇总'!$A$1:$G$9"},
                                      {"_xlnm.Print_Titles@0", "'提成汇总'!$5:$5"},
                                  }));
}

// With no employees the totals move up to the first data row and show 0.00, not blanks. A blank
// store name drops its separator too, and an empty exporter prints as "-".
TEST(CommissionWorkbookTest, AnEmptyListPutsZeroTotalsInRowSix) {
    testing::TempDir dir;
    const auto path = dir.path() / "empty.xlsx";
    ASSERT_TRUE(WriteCommissionSummaryXLSX(Summary({}), "   ", "", kExportedAt, path.string()));
    const auto sheet = testing::ReadFirstSheet(path);
    EXPECT_EQ(sheet.At(1).Cell(0), "员工提成汇总表");
    EXPECT_EQ(sheet.At(3).Cell(0), "导出时间：2026-01-31 18:05\u3000导出人：-");
    EXPECT_EQ(sheet.At(6).Cells(7), (Cells{"合计", "", "", "", "0.00", "0.00", "0"}));
    EXPECT_EQ(sheet.LastRow(), 6);
    const SheetXml xml(path);
    EXPECT_EQ(xml.Merges(), (Cells{"A1:G1", "A2:G2", "A3:G3", "A6:D6"}));
    EXPECT_EQ(xml.DefinedNames().at("_xlnm.Print_Area@0"), "'提成汇总'!$A$1:$G$6");
}

TEST(CommissionWorkbookTest, AFailedSaveIsReportedAndLeavesNoFile) {
    testing::TempDir dir;
    // The directory "gone" is never created, so the save must fail; the last check shows that the
    // writer does not create it either.
    const auto path = dir.path() / "gone" / "summary.xlsx";
    auto st = WriteCommissionSummaryXLSX(Summary({}), "小店", "老板", kExportedAt, path.string());
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().Text().starts_with("保存提成汇总表失败: ")) << st.error().Text();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
}

TEST(CommissionEmployeeDisplayNameTest, NameWithItsTags) {
    struct Case {
        const char* name;
        bool deleted;
        const char* status;
        bool hasData;
        const char* want;
    } cases[] = {
        {"张三", false, "active", true, "张三"},
        {" 张三 ", false, "inactive", true, "张三（离职）"},
        {"张三", true, "inactive", true, "张三（已删除）"},
        {"张三", false, "inactive", false, "张三（离职，本期无记录）"},
        {"张三", false, "active", false, "张三（本期无记录）"},
        {"", true, "", false, "未知员工（已删除，本期无记录）"},
        {"\u3000", false, "", true, "未知员工"},
    };
    for (const auto& c : cases) {
        auto e = Employee(1, c.name, "", c.hasData, 0, 0, 0);
        e.Deleted = c.deleted;
        e.Status = model::EmployeeStatus(c.status);
        EXPECT_EQ(CommissionEmployeeDisplayName(e), c.want) << c.name << "/" << c.status;
    }
}

TEST(CommissionExcelFilenameTest, DatesWithoutDashes) {
    EXPECT_EQ(CommissionExcelFilename("2026-01-01", "2026-01-31"), "提成汇总_20260101-20260131.xlsx");
}

}  // namespace
}  // namespace tellam::service
