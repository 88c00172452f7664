#pragma once

// What the member workbooks share: the suffix rule, the time stamp of
// default names, the header style, the header row and the finishing of a
// sheet (widths, the frozen header row).

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/xlsx/xlsx_writer.h"

namespace tellam::service {

// ".xlsx" appended unless the path, lower-cased, already ends with it.
std::string WithXlsxSuffix(std::string path);

// Local time as YYYYMMDD_HHMMSS, for default file names.
std::string FileTimeStamp(std::chrono::system_clock::time_point t);

struct Column {
    std::string_view header;
    double width;
};

// Row 1: each column's header, bold on a solid D9E1F2 fill and centred both
// ways ("创建表头样式失败: %w", "写入表头失败: %w").
[[nodiscard]] Status WriteHeaderRow(platform::xlsx::WorkbookWriter& writer, platform::xlsx::Worksheet& sheet,
                                    std::span<const Column> columns);

// After the rows: the column widths and the panes frozen below row 1
// (a failure of either is of no consequence to the data).
void FinishSheet(platform::xlsx::Worksheet& sheet, std::span<const Column> columns);

// "写入第 %d 行失败: %w" for sheet row `row` (from 1).
Error RowWriteError(int64_t row, const Error& cause);

// A new streaming workbook for `path` and its first sheet (named, or
// "Sheet1" when `name` is empty): "创建流式写入器失败: %w" when either
// cannot be made.
struct NewBook {
    std::unique_ptr<platform::xlsx::WorkbookWriter> writer;
    platform::xlsx::Worksheet sheet;
};
[[nodiscard]] Result<NewBook> StartWorkbook(const std::string& path, const std::string& firstSheet = {});

}  // namespace tellam::service
