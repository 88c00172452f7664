#include "platform/xlsx/xlsx_writer.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace tellam::platform::xlsx {

Error WriterError(lxw_error err) {
    const char* detail = lxw_strerror(err);
    switch (err) {
        case LXW_ERROR_CREATING_XLSX_FILE:
            return Error::WithDetail("无法创建文件（没有写入权限，或文件正被其他程序占用）", detail);
        case LXW_ERROR_CREATING_TMPFILE: return Error::WithDetail("无法创建临时文件", detail);
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return Error::WithDetail("内存不足", detail);
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return Error::WithDetail("单元格文字超出长度上限（32767 个字符）", detail);
        default: return Error::WithDetail("工作簿写入出错", detail);
    }
}

Result<std::unique_ptr<WorkbookWriter>> WorkbookWriter::Create(const std::filesystem::path& path) {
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
    if (book_ == nullptr) return;
    // The library frees a workbook only by writing it; what it wrote is
    // thrown away.
    workbook_close(book_);
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
}

Result<lxw_format*> WorkbookWriter::AddStyle(const CellStyle& s) {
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
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (s.wrap) format_set_text_wrap(f);
    if (s.border) {
        format_set_border(f, LXW_BORDER_THIN);
        if (s.borderColour != CellStyle::kNoColour) format_set_border_color(f, s.borderColour);
    }
    if (!s.numberFormat.empty()) format_set_num_format(f, s.numberFormat.c_str());
    return f;
}

lxw_worksheet* WorkbookWriter::AddSheet(const std::string& name) {
    return workbook_add_worksheet(book_, name.empty() ? nullptr : name.c_str());
}

Status WorkbookWriter::Save() {
    lxw_workbook* book = book_;
    book_ = nullptr;
    const lxw_error err = workbook_close(book);
    std::error_code ec;
    if (err != LXW_NO_ERROR) {
        std::filesystem::remove(temporary_, ec);
        return Fail(WriterError(err));
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int saved = errno;
        std::filesystem::remove(temporary_, ec);
        return Fail(Error::FromErrno("无法保存到所选位置", saved));
    }
    return Ok();
}

}  // namespace tellam::platform::xlsx
