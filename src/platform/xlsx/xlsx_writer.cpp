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
