/*
 * Builds an .xlsx workbook through libxlsxwriter and puts it in place only when it is complete.
 * Create opens the workbook under a temporary name, AddCellStyle and AddWorksheet hand out thin
 * handles into it, and the sheet calls stream cells downwards. Save closes the workbook and
 * renames the result over the target; a writer destroyed without Save closes it and deletes the
 * temporary file. The handles point into memory the workbook owns, so they must not be used after
 * Save or after the writer is gone.
 */
#include "platform/xlsx/xlsx_writer.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>
#include <xlsxwriter.h>

namespace tellam::platform::xlsx {

// The header repeats the library's value so that its users need not include the library. This
// stops the build if the two ever differ, since an unset colour would then be taken for a real
// one.
static_assert(CellStyle::kNoColour == LXW_COLOR_UNSET);

namespace {

// A libxlsxwriter failure as an error: its own words for the log, ours for
// the operator.
Error WriterError(lxw_error err) {
    const char* detail = lxw_strerror(err);
    switch (err) {
        case LXW_ERROR_CREATING_XLSX_FILE:
            return Error::WithDetail("无法创建文件（没有写入权限，或文件正被其他程序占用）", detail);
        case LXW_ERROR_CREATING_TMPFILE: return Error::WithDetail("无法创建临时文件", detail);
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return Error::WithDetail("内存不足", detail);
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return Error::WithDetail("单元格文字超出长度上限（32767 个字符）", detail);
        // The remaining codes share one operator text, so only the detail in the log tells them
        // apart.
        default: return Error::WithDetail("工作簿写入出错", detail);
    }
}

}  // namespace

Result<std::unique_ptr<WorkbookWriter>> WorkbookWriter::Create(const std::filesystem::path& path) {
    // Keeps temporary names apart when several writers in one process aim at the same target; the
    // process id does so between processes. The third writer of process 4120 for a.xlsx gets
    // a.xlsx.tmp-4120-2.
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = path;
    temporary += fmt::format(".tmp-{}-{}", ::getpid(), counter.fetch_add(1));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(temporary.c_str(), &options);
    if (book == nullptr) return Fail(WriterError(LXW_ERROR_MEMORY_MALLOC_FAILED));
    return std::unique_ptr<WorkbookWriter>(new WorkbookWriter(path, std::move(temporary), book));
}

WorkbookWriter::~WorkbookWriter() {
    // Save clears book_, so after it, successful or not, there is nothing left to close or delete
    // here.
    if (book_ == nullptr) return;
    // The library frees a workbook only by writing it; what it wrote is
    // thrown away.
    workbook_close(book_);
    // The overload with an error code does not throw, which matters in a destructor.
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

Result<Style> WorkbookWriter::AddCellStyle(const CellStyle& s) {
    // Each call adds a new format, even for an equal style, so callers should create a style once
    // and reuse it for many cells.
    lxw_format* f = workbook_add_format(book_);
    if (f == nullptr) return Fail(WriterError(LXW_ERROR_MEMORY_MALLOC_FAILED));
    if (!s.font.empty()) format_set_font_name(f, s.font.c_str());
    if (s.size > 0) format_set_font_size(f, s.size);
    if (s.bold) format_set_bold(f);
    if (s.colour != CellStyle::kNoColour) format_set_font_color(f, s.colour);
    if (s.fill != CellStyle::kNoColour) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, s.fill);
    }
    switch (s.align) {
        case CellStyle::Align::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
        case CellStyle::Align::Centre: format_set_align(f, LXW_ALIGN_CENTER); break;
        case CellStyle::Align::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    }
    // The library keeps horizontal and vertical alignment apart, so this adds to the alignment
    // chosen above instead of replacing it.
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.wrap) format_set_text_wrap(f);
    if (s.border) {
        format_set_border(f, LXW_BORDER_THIN);
        if (s.borderColour != CellStyle::kNoColour) format_set_border_color(f, s.borderColour);
    }
    if (!s.numberFormat.empty()) format_set_num_format(f, s.numberFormat.c_str());
    return Style(f);
}

Result<Worksheet> WorkbookWriter::AddWorksheet(const std::string& name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_, name.empty() ? nullptr : name.c_str());
    // The library returns only null, without a code, so one is picked here to build the inner
    // error.
    if (sheet == nullptr) return Fail(Error::Wrap("创建工作表失败", WriterError(LXW_ERROR_CREATING_TMPFILE)));
    return Worksheet(sheet);
}

void Worksheet::SetRowHeight(std::uint32_t row, double height) { worksheet_set_row(sheet_, row, height, nullptr); }

void Worksheet::SetColumnWidth(std::uint16_t column, double width) {
    worksheet_set_column(sheet_, column, column, width, nullptr);
}

void Worksheet::FreezePanes(std::uint32_t row, std::uint16_t column) { worksheet_freeze_panes(sheet_, row, column); }

Status Worksheet::WriteRow(std::uint32_t row, std::span<const CellValue> cells, Style style) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The cast cannot wrap to column 0: Excel's last column is index 16383, and the library
        // refuses 16384, which ends the loop first.
        const auto column = static_cast<lxw_col_t>(i);
        const lxw_error err =
            std::holds_alternative<double>(cells[i])
                ? worksheet_write_number(sheet_, row, column, std::get<double>(cells[i]), style.format_)
                : worksheet_write_string(sheet_, row, column, std::get<std::string>(cells[i]).c_str(), style.format_);
        // Cells already written stay in the sheet. If the text at index 1 of three is too long,
        // cell 0 is kept, cell 2 is never tried, and the workbook can still be saved.
        if (err != LXW_NO_ERROR) return Fail(WriterError(err));
    }
    return Ok();
}

void Worksheet::WriteText(std::uint32_t row, std::uint16_t column, const std::string& text, Style style) {
    worksheet_write_string(sheet_, row, column, text.c_str(), style.format_);
}

void Worksheet::WriteNumber(std::uint32_t row, std::uint16_t column, double value, Style style) {
    worksheet_write_number(sheet_, row, column, value, style.format_);
}

void Worksheet::WriteBlank(std::uint32_t row, std::uint16_t column, Style style) {
    // The library ignores a blank cell without a format, so a default style writes nothing.
    worksheet_write_blank(sheet_, row, column, style.format_);
}

void Worksheet::MergeText(std::uint32_t firstRow, std::uint16_t firstColumn, std::uint32_t lastRow,
                          std::uint16_t lastColumn, const std::string& text, Style style) {
    // The library also writes the styled blanks of the lower rows, so in streaming mode a merge
    // over several rows moves on to lastRow. Other cells of the earlier rows must be written
    // before it.
    worksheet_merge_range(sheet_, firstRow, firstColumn, lastRow, lastColumn, text.c_str(), style.format_);
}

void Worksheet::SetPrintSetup(const PrintSetup& p) {
    if (p.paper != 0) worksheet_set_paper(sheet_, static_cast<uint8_t>(p.paper));
    if (p.portrait) {
        worksheet_set_portrait(sheet_);
    } else {
        worksheet_set_landscape(sheet_);
    }
    // One side may stay 0: width 1 and height 0 give one page across and as many down as the rows
    // need.
    if (p.fitWidth != 0 || p.fitHeight != 0) worksheet_fit_to_pages(sheet_, p.fitWidth, p.fitHeight);
    worksheet_set_margins(sheet_, p.marginLeft, p.marginRight, p.marginTop, p.marginBottom);
    if (!p.footer.empty()) {
        lxw_header_footer_options options{};
        // The library's default margin of 0.3 inches stands for a negative one.
        options.margin = p.footerMargin >= 0 ? p.footerMargin : 0.3;
        worksheet_set_footer_opt(sheet_, p.footer.c_str(), &options);
    }
    if (p.centreHorizontally) worksheet_center_horizontally(sheet_);
    // This hides the gridlines on the screen as well as in print.
    if (p.hideGridlines) worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES);
}

void Worksheet::SetPrintArea(std::uint32_t firstRow, std::uint16_t firstColumn, std::uint32_t lastRow,
                             std::uint16_t lastColumn) {
    worksheet_print_area(sheet_, firstRow, firstColumn, lastRow, lastColumn);
}

void Worksheet::RepeatRows(std::uint32_t firstRow, std::uint32_t lastRow) {
    worksheet_repeat_rows(sheet_, firstRow, lastRow);
}

Status WorkbookWriter::Save() {
    lxw_workbook* book = book_;
    // Closing frees the workbook even when it fails, so the pointer is given up first; otherwise
    // the destructor would close it a second time.
    book_ = nullptr;
    const lxw_error err = workbook_close(book);
    std::error_code ec;
    if (err != LXW_NO_ERROR) {
        std::filesystem::remove(temporary_, ec);
        return Fail(WriterError(err));
    }
    // The temporary name is the target's with a suffix, so both lie in one directory and the
    // rename replaces an existing file in a single step.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        // Removing the file can overwrite errno, so the reason for the failed rename is kept
        // first.
        const int saved = errno;
        std::filesystem::remove(temporary_, ec);
        return Fail(Error::FromErrno("无法保存到所选位置", saved));
    }
    return Ok();
}

}  // namespace tellam::platform::xlsx
