#include "controller/report/commission_workbook.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/display_text.h"
#include "base/text.h"
#include "platform/xlsx/xlsx_writer.h"

namespace tellam::controller {

namespace {

constexpr const char* kSheetName = "提成汇总";
constexpr const char* kFont = "微软雅黑";
constexpr std::uint32_t kBorderColour = 0xBFBFBF;
constexpr const char* kMoneyFormat = "#,##0.00";
constexpr lxw_col_t kLastColumn = 6;  // G
constexpr lxw_row_t kHeaderRow = 4;   // row 5, counted from 0 as the library does

constexpr std::array<const char*, 7> kHeaders = {"序号", "员工号", "姓名", "职级", "净提成（元）", "分摊业绩（元）", "交易笔数"};
constexpr std::array<double, 7> kWidths = {6, 10, 22, 14, 16, 16, 12};

std::string WithoutDashes(std::string_view date) {
    std::string out(date);
    std::erase(out, '-');
    return out;
}

bool HasText(std::string_view s) { return !base::TrimSpace(s).empty(); }

double Yuan(int64_t fen) { return static_cast<double>(fen) / 100.0; }

struct Styles {
    lxw_format* title;
    lxw_format* note;
    lxw_format* header;
    lxw_format* left;
    lxw_format* centre;
    lxw_format* money;
    lxw_format* total;
    lxw_format* totalMoney;
};

Result<Styles> MakeStyles(platform::xlsx::WorkbookWriter& writer) {
    using Style = platform::xlsx::CellStyle;
    using Align = Style::Align;
    constexpr std::uint32_t kHeaderFill = 0xD9E1F2;
    constexpr std::uint32_t kTotalFill = 0xDDEBF7;
    // Every style in the sheet's font and size unless it says otherwise.
    const auto style = [&](Style s) {
        s.font = kFont;
        if (s.size == 0) s.size = 11;
        if (s.border) s.borderColour = kBorderColour;
        return writer.AddStyle(s);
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

// The library streams rows as they are written, so each row's height is set
// before its cells and the rows go strictly downwards. Failures of single
// cells are of no consequence beyond the cell and are not reported.
void WriteSheet(lxw_worksheet* sheet, const Styles& st, const service::CommissionStatsSummary& summary,
                std::string_view storeName, std::string_view exporter,
                std::chrono::system_clock::time_point exportedAt) {
    const auto mergedRow = [&](lxw_row_t row, double height, const std::string& text, lxw_format* style) {
        worksheet_set_row(sheet, row, height, nullptr);
        worksheet_merge_range(sheet, row, 0, row, kLastColumn, text.c_str(), style);
    };
    mergedRow(0, 32, TitleOf(storeName), st.title);
    mergedRow(1, 20, fmt::format("统计区间：{} 至 {}", summary.StartDate, summary.EndDate), st.note);
    std::string who = base::TrimSpace(exporter);
    if (who.empty()) who = "-";
    mergedRow(2, 20, fmt::format("导出时间：{}\u3000导出人：{}", base::FormatLocalMinute(exportedAt), who), st.note);

    worksheet_set_row(sheet, kHeaderRow, 24, nullptr);
    for (lxw_col_t c = 0; c <= kLastColumn; ++c) worksheet_write_string(sheet, kHeaderRow, c, kHeaders[c], st.header);

    lxw_row_t row = kHeaderRow + 1;
    int64_t number = 0;
    int64_t net = 0;
    int64_t performance = 0;
    int64_t trades = 0;
    for (const auto& e : summary.Employees) {
        worksheet_set_row(sheet, row, 22, nullptr);
        worksheet_write_number(sheet, row, 0, static_cast<double>(++number), st.centre);
        worksheet_write_number(sheet, row, 1, static_cast<double>(e.EmployeeID), st.centre);
        worksheet_write_string(sheet, row, 2, commissionEmployeeDisplayName(e).c_str(), st.left);
        worksheet_write_string(sheet, row, 3, HasText(e.LevelName) ? e.LevelName.c_str() : "-", st.left);
        if (e.HasData) {
            worksheet_write_number(sheet, row, 4, Yuan(e.NetCommission), st.money);
            worksheet_write_number(sheet, row, 5, Yuan(e.AllocatedPerformance), st.money);
        } else {
            worksheet_write_blank(sheet, row, 4, st.money);
            worksheet_write_blank(sheet, row, 5, st.money);
        }
        worksheet_write_number(sheet, row, 6, static_cast<double>(e.TradeCount), st.centre);
        // Summed in fen: adding yuan figures would carry the binary rounding
        // of each into the total.
        net += e.NetCommission;
        performance += e.AllocatedPerformance;
        trades += e.TradeCount;
        ++row;
    }
    const lxw_row_t totals = row;
    worksheet_set_row(sheet, totals, 22, nullptr);
    worksheet_merge_range(sheet, totals, 0, totals, 3, "合计", st.total);
    worksheet_write_number(sheet, totals, 4, Yuan(net), st.totalMoney);
    worksheet_write_number(sheet, totals, 5, Yuan(performance), st.totalMoney);
    worksheet_write_number(sheet, totals, 6, static_cast<double>(trades), st.total);

    for (lxw_col_t c = 0; c <= kLastColumn; ++c) worksheet_set_column(sheet, c, c, kWidths[c], nullptr);

    worksheet_set_paper(sheet, 9);
    worksheet_set_portrait(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_set_margins(sheet, 0.5, 0.5, 0.6, 0.6);
    // The header margin is the library's default of 0.3 inches already.
    lxw_header_footer_options footer{};
    footer.margin = 0.3;
    worksheet_set_footer_opt(sheet, "&C第 &P 页 / 共 &N 页", &footer);
    worksheet_center_horizontally(sheet);
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    // The library keeps both as Excel's built-in names of this sheet
    // ("_xlnm.Print_Area" and "_xlnm.Print_Titles" with the sheet's scope),
    // the form Excel itself writes and reads for them.
    worksheet_print_area(sheet, 0, 0, totals, kLastColumn);
    worksheet_repeat_rows(sheet, kHeaderRow, kHeaderRow);
}

}  // namespace

std::string commissionExcelFilename(std::string_view startDate, std::string_view endDate) {
    return fmt::format("提成汇总_{}-{}.xlsx", WithoutDashes(startDate), WithoutDashes(endDate));
}

std::string commissionEmployeeDisplayName(const service::CommissionEmployeeStat& row) {
    std::string name = base::TrimSpace(row.EmployeeName);
    if (name.empty()) name = "未知员工";
    std::vector<std::string_view> tags;
    if (row.Deleted) {
        tags.push_back("已删除");
    } else if (row.Status == "inactive") {
        tags.push_back("离职");
    }
    if (!row.HasData) tags.push_back("本期无记录");
    if (tags.empty()) return name;
    return fmt::format("{}（{}）", name, fmt::join(tags, "，"));
}

Status writeCommissionSummaryXLSX(const service::CommissionStatsSummary& summary, std::string_view storeName,
                                  std::string_view exporter, std::chrono::system_clock::time_point exportedAt,
                                  const std::string& path) {
    // The writer closes the workbook on every way out: a failure below
    // leaves nothing at `path` and nothing open.
    auto writer = TL_TRY(platform::xlsx::WorkbookWriter::Create(path));
    lxw_worksheet* sheet = writer->AddSheet(kSheetName);
    if (sheet == nullptr) {
        return Fail(Error::Wrap("创建工作表失败", platform::xlsx::WriterError(LXW_ERROR_CREATING_TMPFILE)));
    }
    const auto styles = TL_TRY(MakeStyles(*writer));
    WriteSheet(sheet, styles, summary, storeName, exporter, exportedAt);
    if (auto st = writer->Save(); !st) return Fail(Error::Wrap("保存提成汇总表失败", st.error()));
    return Ok();
}

}  // namespace tellam::controller
