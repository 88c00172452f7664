/*
 * Writes a commission summary to an Excel workbook of one sheet, laid out for printing on A4. The
 * export opens the writer, adds the sheet, registers the styles, fills the rows from top to bottom
 * and saves, stopping at the first step that fails. Amounts stay in whole fen while they are
 * summed and become yuan as their cells are written. The file name and the employee's display name
 * are built by functions of their own that need no workbook.
 */
#include "service/report/commission_workbook.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/display_text.h"
#include "base/text.h"
#include "platform/xlsx/xlsx_writer.h"

namespace tellam::service {

namespace {

constexpr const char* kSheetName = "提成汇总";
constexpr const char* kFont = "微软雅黑";
constexpr std::uint32_t kBorderColour = 0xBFBFBF;
constexpr const char* kMoneyFormat = "#,##0.00";
// Counted from 0. It bounds the loops over the headers and widths below, so a new column means
// changing this and both arrays together, as well as the cells written for each employee and the
// totals.
constexpr std::uint16_t kLastColumn = 6;  // G
// Rows 0 to 2 hold the title and notes; row 3 stays empty as a gap.
constexpr std::uint32_t kHeaderRow = 4;   // row 5, counted from 0

constexpr std::array<const char*, 7> kHeaders = {"序号", "员工号", "姓名", "职级", "净提成（元）", "分摊业绩（元）", "交易笔数"};
constexpr std::array<double, 7> kWidths = {6, 10, 22, 14, 16, 16, 12};

// Turns "2026-03-01" into "20260301".
std::string WithoutDashes(std::string_view date) {
    std::string out(date);
    std::erase(out, '-');
    return out;
}

bool HasText(std::string_view s) { return !base::TrimSpace(s).empty(); }

// For display only: 12345 fen gives 123.45.
double Yuan(int64_t fen) { return static_cast<double>(fen) / 100.0; }

using platform::xlsx::Style;

// The styles registered with one writer, for use in that writer's sheet.
struct Styles {
    Style title;
    Style note;
    Style header;
    Style left;
    Style centre;
    Style money;
    Style total;
    Style totalMoney;
};

Result<Styles> MakeStyles(platform::xlsx::WorkbookWriter& writer) {
    using CellStyle = platform::xlsx::CellStyle;
    using Align = CellStyle::Align;
    constexpr std::uint32_t kHeaderFill = 0xD9E1F2;
    constexpr std::uint32_t kTotalFill = 0xDDEBF7;
    // Every style in the sheet's font and size unless it says otherwise.
    const auto style = [&](CellStyle s) {
        s.font = kFont;
        // A size of 0 means the caller gave none. The title and the notes set their own and keep
        // it.
        if (s.size == 0) s.size = 11;
        if (s.border) s.borderColour = kBorderColour;
        return writer.AddCellStyle(s);
    };
    Styles st{};
    st.title = TL_TRY(style({.size = 18, .bold = true}));
    st.note = TL_TRY(style({.size = 10, .colour = 0x595959, .wrap = true}));
    st.header = TL_TRY(style({.bold = true, .fill = kHeaderFill, .wrap = true, .border = true}));
    st.left = TL_TRY(style({.align = Align::Left, .border = true}));
    st.centre = TL_TRY(style({.border = true}));
    st.money = TL_TRY(style({.align = Align::Right, .border = true, .numberFormat = kMoneyFormat}));
    st.total = TL_TRY(style({.bold = true, .fill = kTotalFill, .border = true}));
    st.totalMoney = TL_TRY(
        style({.bold = true, .fill = kTotalFill, .align = Align::Right, .border = true, .numberFormat = kMoneyFormat}));
    return st;
}

std::string TitleOf(std::string_view storeName) {
    // The name as the store keeps it; only a name of nothing but blanks is
    // left out.
    if (!HasText(storeName)) return "员工提成汇总表";
    return fmt::format("{} · 员工提成汇总表", storeName);
}

// The writer streams rows as they are written, so each row's height is set
// before its cells and the rows go strictly downwards.
void WriteSheet(platform::xlsx::Worksheet& sheet, const Styles& st, const CommissionStatsSummary& summary,
                std::string_view storeName, std::string_view exporter,
                std::chrono::system_clock::time_point exportedAt) {
    // One text across columns A to G.
    const auto mergedRow = [&](std::uint32_t row, double height, const std::string& text, Style style) {
        sheet.SetRowHeight(row, height);
        sheet.MergeText(row, 0, row, kLastColumn, text, style);
    };
    mergedRow(0, 32, TitleOf(storeName), st.title);
    mergedRow(1, 20, fmt::format("统计区间：{} 至 {}", summary.StartDate, summary.EndDate), st.note);
    std::string who = base::TrimSpace(exporter);
    if (who.empty()) who = "-";
    mergedRow(2, 20, fmt::format("导出时间：{}\u3000导出人：{}", base::FormatLocalMinute(exportedAt), who), st.note);

    sheet.SetRowHeight(kHeaderRow, 24);
    for (std::uint16_t c = 0; c <= kLastColumn; ++c) sheet.WriteText(kHeaderRow, c, kHeaders[c], st.header);

    std::uint32_t row = kHeaderRow + 1;
    int64_t number = 0;
    int64_t net = 0;
    int64_t performance = 0;
    int64_t trades = 0;
    for (const auto& e : summary.Employees) {
        sheet.SetRowHeight(row, 22);
        // Numbers the rows from 1 in the order of the summary, which is not sorted again here.
        sheet.WriteNumber(row, 0, static_cast<double>(++number), st.centre);
        sheet.WriteNumber(row, 1, static_cast<double>(e.EmployeeID), st.centre);
        sheet.WriteText(row, 2, CommissionEmployeeDisplayName(e), st.left);
        sheet.WriteText(row, 3, HasText(e.LevelName) ? e.LevelName : "-", st.left);
        // An employee without records gets empty money cells, so that 0.00 is kept for one whose
        // commissions cancel out. The blanks still carry the style, or the border would have gaps.
        if (e.HasData) {
            sheet.WriteNumber(row, 4, Yuan(e.NetCommission), st.money);
            sheet.WriteNumber(row, 5, Yuan(e.AllocatedPerformance), st.money);
        } else {
            sheet.WriteBlank(row, 4, st.money);
            sheet.WriteBlank(row, 5, st.money);
        }
        sheet.WriteNumber(row, 6, static_cast<double>(e.TradeCount), st.centre);
        // Summed in fen: adding yuan figures would carry the binary rounding
        // of each into the total.
        net += e.NetCommission;
        performance += e.AllocatedPerformance;
        trades += e.TradeCount;
        ++row;
    }
    // With no employees this is the row right under the header, and its figures are 0.
    const std::uint32_t totals = row;
    sheet.SetRowHeight(totals, 22);
    sheet.MergeText(totals, 0, totals, 3, "合计", st.total);
    sheet.WriteNumber(totals, 4, Yuan(net), st.totalMoney);
    sheet.WriteNumber(totals, 5, Yuan(performance), st.totalMoney);
    sheet.WriteNumber(totals, 6, static_cast<double>(trades), st.total);

    for (std::uint16_t c = 0; c <= kLastColumn; ++c) sheet.SetColumnWidth(c, kWidths[c]);

    platform::xlsx::PrintSetup print;
    print.paper = 9;  // A4
    // Fits the columns on one page across.
    print.fitWidth = 1;
    print.marginLeft = print.marginRight = 0.5;
    print.marginTop = print.marginBottom = 0.6;
    // The header margin is Excel's default of 0.3 inches already.
    print.footer = "&C第 &P 页 / 共 &N 页";
    print.footerMargin = 0.3;
    print.centreHorizontally = true;
    print.hideGridlines = true;
    sheet.SetPrintSetup(print);
    // From the title to the totals row, so the area grows with the number of employees.
    sheet.SetPrintArea(0, 0, totals, kLastColumn);
    // Repeats the column headings at the top of each printed page.
    sheet.RepeatRows(kHeaderRow, kHeaderRow);
}

}  // namespace

// The dash between the two dates is the only one left, as in "提成汇总_20260301-20260331.xlsx".
std::string CommissionExcelFilename(std::string_view startDate, std::string_view endDate) {
    return fmt::format("提成汇总_{}-{}.xlsx", WithoutDashes(startDate), WithoutDashes(endDate));
}

// Adds the employee's state in brackets after the name. Deleted wins over inactive, so at most one
// of those two appears, while the mark for no records can join either. A deleted employee without
// trades reads "阿一（已删除，本期无记录）". A blank name is replaced before the tags are added.
std::string CommissionEmployeeDisplayName(const CommissionEmployeeStat& row) {
    std::string name = base::TrimSpace(row.EmployeeName);
    if (name.empty()) name = "未知员工";
    // Views are enough, since the tags are string literals.
    std::vector<std::string_view> tags;
    if (row.Deleted) {
        tags.push_back("已删除");
    } else if (row.Status == model::EmployeeStatus::kInactive) {
        tags.push_back("离职");
    }
    if (!row.HasData) tags.push_back("本期无记录");
    if (tags.empty()) return name;
    return fmt::format("{}（{}）", name, fmt::join(tags, "，"));
}

Status WriteCommissionSummaryXLSX(const CommissionStatsSummary& summary, std::string_view storeName,
                                  std::string_view exporter, std::chrono::system_clock::time_point exportedAt,
                                  const std::string& path) {
    // The writer closes the workbook on every way out: a failure below
    // leaves nothing at `path` and nothing open.
    auto writer = TL_TRY(platform::xlsx::WorkbookWriter::Create(path));
    auto sheet = TL_TRY(writer->AddWorksheet(kSheetName));
    // Made before the first row, as the cells are written together with their style.
    const auto styles = TL_TRY(MakeStyles(*writer));
    WriteSheet(sheet, styles, summary, storeName, exporter, exportedAt);
    // A failed save gets a message of its own around the cause.
    if (auto st = writer->Save(); !st) return Fail(Error::Wrap("保存提成汇总表失败", st.error()));
    return Ok();
}

}  // namespace tellam::service
