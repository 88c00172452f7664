/*
 * Holds the common steps of writing an .xlsx workbook, from the file name to the finished sheet.
 * StartWorkbook opens the file and its first sheet, WriteHeaderRow fills row 0, and FinishSheet
 * sets widths and freezes that row. Both sheet helpers should get the same columns, since widths
 * are matched to headers by position.
 */
#include "service/member/member_workbook.h"

#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"

namespace tellam::service {

// The check ignores case and keeps the path as typed: "a.XLSX" stays, while "a.xls" becomes
// "a.xls.xlsx".
std::string WithXlsxSuffix(std::string path) {
    std::string lower = path;
    // std::tolower is undefined for negative values, which bytes of non-ASCII names can be as
    // plain char.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.ends_with(".xlsx")) path += ".xlsx";
    return path;
}

std::string FileTimeStamp(std::chrono::system_clock::time_point t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm tm{};
    ::localtime_r(&s, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 give 202603. The time is local.
    return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

Status WriteHeaderRow(platform::xlsx::WorkbookWriter& writer, platform::xlsx::Worksheet& sheet,
                      std::span<const Column> columns) {
    auto style = writer.AddCellStyle({.bold = true, .fill = 0xD9E1F2});
    if (!style) return Fail(Error::Wrap("创建表头样式失败", style.error()));
    std::vector<platform::xlsx::CellValue> headers;
    headers.reserve(columns.size());
    for (const auto& c : columns) headers.emplace_back(std::string(c.header));
    if (auto written = sheet.WriteRow(0, headers, *style); !written) {
        return Fail(Error::Wrap("写入表头失败", written.error()));
    }
    return Ok();
}

void FinishSheet(platform::xlsx::Worksheet& sheet, std::span<const Column> columns) {
    // A width the library refuses only changes how the sheet looks.
    for (size_t i = 0; i < columns.size(); ++i) sheet.SetColumnWidth(std::uint16_t(i), columns[i].width);
    sheet.FreezePanes(1, 0);
}

Error RowWriteError(int64_t row, const Error& cause) {
    return Error::Wrap(fmt::format("写入第 {} 行失败", row), cause);
}

Result<NewBook> StartWorkbook(const std::string& path, const std::string& firstSheet) {
    auto writer = platform::xlsx::WorkbookWriter::Create(path);
    if (!writer) return Fail(Error::Wrap("创建流式写入器失败", writer.error()));
    auto sheet = (*writer)->AddWorksheet(firstSheet);
    if (!sheet) return Fail(Error::Wrap("创建流式写入器失败", sheet.error()));
    // The writer is handed over together with its sheet, so the caller keeps both.
    return NewBook{std::move(*writer), *sheet};
}

}  // namespace tellam::service
