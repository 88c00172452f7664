#include "service/member/member_workbook.h"

#include <ctime>

#include <fmt/format.h>

#include "base/text.h"

namespace tellam::service {

std::string WithXlsxSuffix(std::string path) {
    std::string lower = path;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.ends_with(".xlsx")) path += ".xlsx";
    return path;
}

std::string FileTimeStamp(std::chrono::system_clock::time_point t) {
    const std::time_t s = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm tm{};
    ::localtime_r(&s, &tm);
    return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

Status WriteHeaderRow(platform::xlsx::WorkbookWriter& writer, lxw_worksheet* sheet, std::span<const Column> columns) {
    auto style = writer.AddStyle({.bold = true, .fill = 0xD9E1F2});
    if (!style) return Fail(Error::Wrap("创建表头样式失败", style.error()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string header(columns[i].header);
        if (lxw_error err = worksheet_write_string(sheet, 0, lxw_col_t(i), header.c_str(), *style); err != LXW_NO_ERROR) {
            return Fail(Error::Wrap("写入表头失败", platform::xlsx::WriterError(err)));
        }
    }
    return Ok();
}

void FinishSheet(lxw_worksheet* sheet, std::span<const Column> columns) {
    // A width the library refuses only changes how the sheet looks.
    for (size_t i = 0; i < columns.size(); ++i) {
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), columns[i].width, nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
}

Error RowWriteError(int64_t row, lxw_error err) {
    return Error::Wrap(fmt::format("写入第 {} 行失败", row), platform::xlsx::WriterError(err));
}

Result<NewBook> StartWorkbook(const std::string& path, const std::string& firstSheet) {
    auto writer = platform::xlsx::WorkbookWriter::Create(path);
    if (!writer) return Fail(Error::Wrap("创建流式写入器失败", writer.error()));
    lxw_worksheet* sheet = (*writer)->AddSheet(firstSheet);
    if (sheet == nullptr) {
        return Fail(Error::Wrap("创建流式写入器失败", platform::xlsx::WriterError(LXW_ERROR_CREATING_TMPFILE)));
    }
    return NewBook{std::move(*writer), sheet};
}

}  // namespace tellam::service
