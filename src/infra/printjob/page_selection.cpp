/*
 * Copies chosen pages of a PDF into a new PDF inside a fresh mkdtemp folder owned by the returned
 * PageSelection, which the caller must keep until the file has been read.
 */
#include "infra/printjob/page_selection.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <stdlib.h>

#include <cerrno>
#include <exception>

#include <fmt/format.h>

namespace tellam::infra::printjob {

namespace fs = std::filesystem;

fs::path TempRoot() {
    const char* t = std::getenv("TMPDIR");
    return t != nullptr && *t != '\0' ? fs::path(t) : fs::path("/tmp");
}

tellam::Result<PageSelection> PageSelection::Make(const fs::path& source, const std::vector<int>& pages) {
    std::string pattern = (TempRoot() / "tellam-pages-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return Fail(tellam::Error::FromErrno("创建打印临时目录失败", errno));
    // Takes the folder over before any PDF work, so that the bad-page return and the catch below
    // both remove it.
    PageSelection sel{fs::path(pattern)};
    try {
        QPDF in;
        in.processFile(source.c_str());
        const auto all = QPDFPageDocumentHelper(in).getAllPages();
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        for (int p : pages) {
            if (p < 1 || static_cast<std::size_t>(p) > all.size()) {
                return Fail(fmt::format("第 {} 页超出文件页数（共 {} 页）", p, all.size()));
            }
            outPages.addPage(all[static_cast<std::size_t>(p) - 1], false);
        }
        // `in` must still be alive here, as copied pages may read their stream data from it during
        // write().
        QPDFWriter w(out, sel.Path().c_str());
        w.write();
    } catch (const std::exception& e) {
        return Fail(tellam::Error::WithDetail("生成打印页面失败", e.what()));
    }
    return sel;
}

PageSelection::~PageSelection() {
    // Empty after a move; the new owner removes the folder.
    if (dir_.empty()) return;
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

}  // namespace tellam::infra::printjob
