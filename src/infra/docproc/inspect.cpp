/*
 * Decides whether a file can be printed and produces the PDF that is printed from it. Inspect and
 * Prepare both open the source once through OpenSource and hand it to inspectOpened, which picks
 * the PDF, picture or Office checks by extension. Prepare then works from the same descriptor: it
 * copies a PDF, takes an Office document's converted PDF from ensureOfficePDF, or draws a picture
 * onto a page, and checks the page count of the result. Faults of the document come back as
 * RejectError payloads, while trouble with working files is mostly a plain Error.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <exception>
#include <mutex>

#include <fmt/format.h>

#include "infra/docproc/document.h"
#include "infra/docproc/errors.h"
#include "infra/docproc/image_page.h"
#include "infra/docproc/office_cache.h"
#include "infra/docproc/picture.h"
#include "infra/docproc/processor.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::docproc {

namespace fs = std::filesystem;
namespace code = printspec::code;
using platform::fs::UniqueFd;

namespace {

constexpr std::string_view kReadFailed = "文件不存在或无法读取";
constexpr std::string_view kPictureBroken = "图片无法解析或已损坏";

// Guards afterOpenHook, the one piece of state that calls here share.
std::mutex hookMu;
std::function<void(const fs::path&)> afterOpenHook;

void AfterOpen(const fs::path& p) {
    std::function<void(const fs::path&)> hook;
    {
        // The hook is copied under the lock and run outside it, so a hook that calls
        // SetAfterOpenHookForTesting does not deadlock.
        std::lock_guard lock(hookMu);
        hook = afterOpenHook;
    }
    if (hook) hook(p);
}

tellam::Error R(std::string_view c, std::string_view reason) { return Reject(std::string(c), std::string(reason)); }
tellam::Error R(std::string_view c, std::string_view reason, const tellam::Error& cause) {
    return Reject(std::string(c), std::string(reason), cause);
}

bool IsPDF(std::string_view ext) { return ext == ".pdf"; }
// Expects what extOf returns: lower case, with the dot.
bool IsPicture(std::string_view ext) {
    for (std::string_view e : {".jpg", ".jpeg", ".png", ".bmp", ".gif", ".tif", ".tiff"}) {
        if (ext == e) return true;
    }
    return false;
}
bool IsOffice(std::string_view ext) {
    for (std::string_view e : {".doc", ".docx", ".xls", ".xlsx"}) {
        if (ext == e) return true;
    }
    return false;
}

// The source, opened once: a link or anything but a regular file is
// refused, and everything afterwards is read from this descriptor, so the
// file checked is the file read even when the name is swapped meanwhile.
struct Source {
    UniqueFd fd;
    int64_t size = 0;

    // A stdio stream over the descriptor, at its start; the caller closes it.
    Result<FILE*> Stream() const {
        // Closing the stream closes only this duplicate; `fd` stays open for later reads.
        const int d = ::dup(fd.Get());
        if (d < 0) return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
        FILE* f = ::fdopen(d, "rb");
        if (f == nullptr) {
            const int e = errno;
            ::close(d);
            return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", e)));
        }
        // A duplicate shares its file offset with `fd`, so an earlier stream may have left it
        // anywhere.
        std::rewind(f);
        return f;
    }
    // A name that opens this very file (the descriptor's), for helpers that
    // take a path.
    fs::path ProcPath() const { return fs::path("/proc/self/fd") / std::to_string(fd.Get()); }
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

Result<Source> OpenSource(const fs::path& path, const Limits& limits) {
    struct stat st {};
    // Looks at the name itself, so a link, folder or device is refused before anything is opened.
    if (::lstat(path.c_str(), &st) != 0) return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
    if (!S_ISREG(st.st_mode)) return Fail(R(code::Invalid, "不是普通文件"));
    // O_NONBLOCK: a FIFO put in its place must not hang the open.
    Source s{UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)), 0};
    if (!s.fd) {
        // O_NOFOLLOW reports a link that took the file's place after the lstat.
        if (errno == ELOOP) return Fail(R(code::Invalid, "不是普通文件"));
        return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
    }
    if (::fstat(s.fd.Get(), &st) != 0) return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
    // Asked again of the descriptor, because the name may have come to mean another file since the
    // lstat. The size used below is from this fstat too.
    if (!S_ISREG(st.st_mode)) return Fail(R(code::Invalid, "不是普通文件"));
    ::fcntl(s.fd.Get(), F_SETFL, ::fcntl(s.fd.Get(), F_GETFL) & ~O_NONBLOCK);
    // Runs once the descriptor is held, so a test can swap the name here and see that the opened
    // file is still the one used.
    AfterOpen(path);
    if (st.st_size == 0) return Fail(R(code::Invalid, "文件为空"));
    // The limit itself is allowed: with 1 MB, 1048576 bytes pass and 1048577 do not. Widened
    // before multiplying, as 2048 MB is already 2^31 bytes.
    if (st.st_size > static_cast<int64_t>(limits.MaxFileSizeMB) * 1048576) {
        return Fail(R(code::TooLarge, fmt::format("文件超过 {}MB 上限", limits.MaxFileSizeMB)));
    }
    s.size = st.st_size;
    return s;
}

// The page count of an open PDF: qpdf, strict (a damaged file is not
// patched up into fewer pages), with no password.
Result<int> CountPages(FILE* f, const std::string& name) {
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.setAttemptRecovery(false);
        // The name only labels qpdf's messages; the bytes come from `f`, which `false` leaves for
        // the caller to close.
        doc.processFile(name.c_str(), f, false);
        // A PDF with an empty user password opens without complaint, so encryption is asked for
        // explicitly. One that needs a real password throws instead and gets the same code below.
        if (doc.isEncrypted()) return Fail(R(code::Encrypted, "PDF 已加密，暂不支持打印", Error::New("PDF 设有密码")));
        // Inside the try because walking the page tree can itself throw on a damaged file.
        return static_cast<int>(QPDFPageDocumentHelper(doc).getAllPages().size());
    } catch (const QPDFExc& e) {
        const Error cause = Error::WithDetail("PDF 解析失败", e.what());
        if (e.getErrorCode() == qpdf_e_password) return Fail(R(code::Encrypted, "PDF 已加密，暂不支持打印", cause));
        return Fail(R(code::Invalid, "PDF 无法解析或已损坏", cause));
    } catch (const std::exception& e) {
        return Fail(R(code::Invalid, "PDF 无法解析或已损坏", Error::WithDetail("PDF 解析失败", e.what())));
    }
}

std::string Hex(const unsigned char* d, unsigned n) {
    std::string out;
    // Lower-case, two digits a byte, the same form as CopyThroughTemp's digest, with which
    // ensureOfficePDF compares this one.
    for (unsigned i = 0; i < n; ++i) out += fmt::format("{:02x}", d[i]);
    return out;
}

struct Digest {
    std::string hex;
    // Bytes actually read, which can differ from Source::size if the file changed after it was
    // opened.
    int64_t bytes = 0;
};

// Reads `fd` from its start to its end, feeding every chunk to `sink` (which
// may fail) and to SHA-256.
template <class Sink>
Result<Digest> Stream(int fd, Sink&& sink) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return Fail("SHA-256 不可用");
    Digest d;
    std::vector<char> buf(1 << 17);
    for (off_t at = 0;;) {
        // pread keeps its own position in `at`, so hashing neither depends on nor moves the offset
        // that the stdio streams share.
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
        }
        // Ends at the end of the file and not at a size noted earlier, so digest and count cover
        // what was there to read.
        if (n == 0) break;
        EVP_DigestUpdate(md.get(), buf.data(), static_cast<std::size_t>(n));
        // A sink's failure ends the read at once and is returned in place of a digest.
        TL_CHECK(sink(buf.data(), static_cast<std::size_t>(n)));
        at += n;
        d.bytes += n;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(md.get(), out, &len);
    d.hex = Hex(out, len);
    return d;
}

Result<Digest> HashFile(const Source& s) {
    return Stream(s.fd.Get(), [](const char*, std::size_t) { return Ok(); });
}

// The source's bytes to `dest` through "<dest>.tmp" (0600) and a rename,
// with their digest.
Result<Digest> CopyPDFAtomic(const Source& s, const fs::path& dest) {
    // Beside `dest`, so the rename stays within one file system and replaces `dest` in a single
    // step.
    const fs::path tmp = withSuffix(dest, ".tmp");
    auto fd_made = createPrivateFile(tmp);
    if (!fd_made) return Fail(Error::Wrap("创建打印文件", fd_made.error()));
    UniqueFd out(*fd_made);
    auto copied = Stream(s.fd.Get(), [&](const char* data, std::size_t n) -> Status {
        while (n > 0) {
            // write may take fewer bytes than offered; the loop goes on with the rest.
            const ssize_t w = ::write(out.Get(), data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return Fail(Error::Wrap("复制打印文件", Error::FromErrno("写入文件", errno)));
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return Ok();
    });
    if (!copied) {
        out.Reset();
        ::unlink(tmp.c_str());
        if (copied.error().As<RejectError>() != nullptr) return Fail(copied.error());
        return Fail(copied.error());
    }
    // Some file systems report a failed write only on close, so this is checked before the rename
    // makes the copy visible.
    if (out.Close() != 0) {
        const Error e = Error::FromErrno("关闭文件", errno);
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存打印文件", e));
    }
    if (::rename(tmp.c_str(), dest.c_str()) != 0) {
        const Error e = Error::FromErrno("重命名", errno);
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存打印文件", e));
    }
    return copied;
}

// Maps an extension without its dot to the format name that a picture header carries.
std::string CanonicalExt(std::string ext) {
    if (ext == "jpg") return "jpeg";
    if (ext == "tif") return "tiff";
    return ext;
}

bool Printable(std::string_view format) {
    return format == "jpeg" || format == "png" || format == "gif" || format == "tiff" || format == "bmp";
}

Result<PictureHeader> PictureOf(const Source& s) {
    // The header is read from a stream of its own, which closes on return.
    File f(TL_TRY(s.Stream()));
    auto h = readPictureHeader(f.get());
    if (!h) return Fail(R(code::Invalid, kPictureBroken, h.error()));
    return h;
}

std::string PictureWarn(std::string_view ext, const PictureHeader& h) {
    std::vector<std::string> warn;
    // `ext` must have its dot, as substr(1) throws on an empty view; IsPicture has already ensured
    // that. A PNG named "a.jpg" compares "jpeg" with "png" and is warned about, a JPEG of that
    // name is not.
    if (CanonicalExt(std::string(ext.substr(1))) != h.format) warn.emplace_back("扩展名与实际内容不一致，已按实际格式处理");
    if (h.format == "gif") warn.emplace_back("动图仅打印首帧");
    if (h.format == "tiff") warn.emplace_back("多页 TIFF 仅打印第一页");
    std::string out;
    for (const auto& w : warn) out += (out.empty() ? "" : "；") + w;
    return out;
}


}  // namespace

void SetAfterOpenHookForTesting(std::function<void(const fs::path&)> hook) {
    std::lock_guard lock(hookMu);
    afterOpenHook = std::move(hook);
}

std::string extOf(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    const auto dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "v1.2/readme" has no extension, while
    // "v1.2/Report.PDF" gives ".pdf".
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
    std::string ext(path.substr(dot));
    // The cast matters for UTF-8 names, whose bytes may be negative as char, which tolower does
    // not accept.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Result<std::pair<double, double>> PageDims(const printspec::Spec& spec) {
    auto dims = printspec::PageDims(spec);
    // Keeps the text of the spec's own error but adds the "invalid" code, so callers get a
    // RejectError like the others.
    if (!dims) return Fail(Reject(std::string(code::Invalid), dims.error().Text(), dims.error()));
    return dims;
}

Result<int> readPDFPageCount(const fs::path& path) {
    // Opens by name, unlike the source's readers; within this file it is used on PDFs we have
    // produced.
    FILE* raw = std::fopen(path.c_str(), "rbe");
    if (raw == nullptr) return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
    File f(raw);
    return CountPages(f.get(), path.string());
}

// Everything Inspect decides, from the opened source.
Result<Info> PDFProcessor::inspectOpened(const base::Context& ctx, const fs::path& path, const void* opened) {
    // `opened` must point to a live Source; the cast cannot check it.
    const Source& s = *static_cast<const Source*>(opened);
    const std::string ext = extOf(path.string());
    if (IsPDF(ext)) {
        char head[8] = {};
        const ssize_t n = ::pread(s.fd.Get(), head, sizeof head, 0);
        if (n < 0) return Fail(R(code::ReadFailed, kReadFailed, Error::FromErrno("读取文件", errno)));
        // The signature must stand at the very first byte. A file shorter than 5 bytes is refused
        // before the comparison.
        if (n < 5 || std::string_view(head, 5) != "%PDF-") return Fail(R(code::Invalid, "扩展名为 .pdf，但内容不是 PDF"));
        File f(TL_TRY(s.Stream()));
        const int pages = TL_TRY(CountPages(f.get(), path.string()));
        // A count equal to the limit passes.
        if (pages > limits_.MaxPages) {
            return Fail(R(code::TooManyPages, fmt::format("PDF 页数 {} 超过 {} 页上限", pages, limits_.MaxPages)));
        }
        // The hash stays empty here and for pictures; Prepare fills it in when it reads all the
        // bytes.
        return Info{std::string(printspec::kFilePDF), pages, std::string(printspec::kFilePDF), "", s.size, ""};
    }
    if (IsPicture(ext)) {
        const PictureHeader h = TL_TRY(PictureOf(s));
        if (!Printable(h.format)) return Fail(R(code::Unsupported, "不支持的图片格式：" + h.format));
        // Multiplied in 64 bits, since 70000 × 70000 is 4,900,000,000 and does not fit in 32. It
        // is judged from the header, before any pixels are decoded.
        if (static_cast<int64_t>(h.width) * h.height > limits_.maxPixels) {
            return Fail(R(code::TooLarge, "图片像素过大，超出处理上限"));
        }
        return Info{std::string(printspec::kFileImage), 1, std::string(printspec::kFileImage), "", s.size,
                    PictureWarn(ext, h)};
    }
    if (IsOffice(ext)) {
        // The name under /proc opens the checked file afresh with an offset of its own. It has no
        // extension, so `ext` is passed along. This cheap look at the content comes before the
        // hash and the conversion.
        if (auto refused = sniffOffice(ext, s.ProcPath())) return Fail(*refused);
        const Digest d = TL_TRY(HashFile(s));
        // An Office document has a page count only once converted, so inspecting one may run the
        // converter. The result stays in the cache under the hash for Prepare.
        const OfficePDF pdf = TL_TRY(ensureOfficePDF(ctx, s.ProcPath(), d.hex, ext));
        const int pages = TL_TRY(readPDFPageCount(pdf.Path));
        if (pages > limits_.MaxPages) {
            return Fail(R(code::TooManyPages,
                          fmt::format("Word/Excel 转换后页数 {} 超过 {} 页上限", pages, limits_.MaxPages)));
        }
        const bool old = ext == ".doc" || ext == ".xls";
        return Info{std::string(printspec::kFileOffice), pages, std::string(printspec::kFileOffice), d.hex, s.size,
                    old ? "旧版 Office 格式，版式可能与原文件略有差异" : ""};
    }
    return Fail(R(code::Unsupported, "不支持的文件类型：" + ext));
}

Result<Info> PDFProcessor::Inspect(const base::Context& ctx, const fs::path& path) {
    const Source s = TL_TRY(OpenSource(path, limits_));
    return inspectOpened(ctx, path, &s);
}

Result<Info> PDFProcessor::Prepare(const base::Context& ctx, const fs::path& source, const fs::path& dest,
                                   const printspec::Spec& spec) {
    const Source s = TL_TRY(OpenSource(source, limits_));
    // The same Source serves the inspection and the copying below, so the file printed is the file
    // that was checked.
    Info info = TL_TRY(inspectOpened(ctx, source, &s));
    if (dest.has_parent_path()) {
        if (auto made = platform::fs::EnsureDir(dest.parent_path()); !made) {
            return Fail(Error::Wrap("创建打印工作目录", made.error()));
        }
    }
    // Counts the pages of the finished `dest` and deletes it when they cannot be counted or differ
    // from the inspection, for instance after the source was rewritten in place.
    auto recount = [&](int want, std::string_view mismatch) -> Status {
        auto pages = readPDFPageCount(dest);
        if (!pages || *pages != want) ::unlink(dest.c_str());
        if (!pages) return Fail(pages.error());
        if (*pages != want) return Fail(R(code::Invalid, mismatch));
        return Ok();
    };

    if (info.Kind == printspec::kFilePDF) {
        const Digest d = TL_TRY(CopyPDFAtomic(s, dest));
        TL_CHECK(recount(info.PageCount, "PDF 复制后页数不一致，请重新导入"));
        // Hash and size are those of the bytes copied, gathered in the same pass.
        info.ContentHash = d.hex;
        info.Size = d.bytes;
        return info;
    }
    const std::string ext = extOf(source.string());
    if (info.Kind == printspec::kFileOffice) {
        if (info.ContentHash.empty()) info.ContentHash = TL_TRY(HashFile(s)).hex;
        // Normally finds the PDF that the inspection above has just put in the cache; if it is
        // gone, the document is converted again.
        const OfficePDF pdf = TL_TRY(ensureOfficePDF(ctx, s.ProcPath(), info.ContentHash, ext));
        auto bytes = copyFileAtomic(pdf.Path, dest);
        if (!bytes) return Fail(Error::Wrap("保存打印文件", bytes.error()));
        TL_CHECK(recount(info.PageCount, "Word/Excel 转换结果页数不一致，请重新导入"));
        // The size becomes that of the PDF, while the hash remains the source document's.
        info.Size = *bytes;
        return info;
    }

    // A picture.
    const Digest d = TL_TRY(HashFile(s));
    std::string format;
    if (auto h = PictureOf(s)) format = h->format;
    // Called only for its refusal: imagePageSettings would silently fall back to 210 × 297 mm.
    TL_CHECK(docproc::PageDims(spec));
    const ImagePageSettings page = imagePageSettings(spec);
    // Content and extension must agree: a PNG named ".jpg" goes through the PNG step, as do GIF,
    // TIFF and BMP.
    const bool direct = (format == "jpeg" && (ext == ".jpg" || ext == ".jpeg")) || (format == "png" && ext == ".png");
    const fs::path srcPNG = withSuffix(dest, ".src.png");
    // Set up before the file exists, so every later return removes it; unlinking a missing file
    // does no harm.
    RemoveOnExit srcPNGGone(srcPNG);
    Surface picture;
    {
        File f(TL_TRY(s.Stream()));
        const PictureHeader h = TL_TRY(PictureOf(s));
        // The pixels the page can use, passed on so that a much larger picture need not be decoded
        // at full size.
        const auto [minW, minH] = placedPixels(h.width, h.height, page);
        auto decoded = decodeFirstFrame(f.get(), limits_.maxPixels, minW, minH);
        if (!decoded) return Fail(R(code::Invalid, kPictureBroken, decoded.error()));
        picture = std::move(*decoded);
    }
    if (!direct) {
        // Not placed as it stands: its first frame, re-encoded as PNG, is.
        auto fd_made = createPrivateFile(srcPNG);
        if (!fd_made) return Fail(Error::Wrap("创建临时图片", fd_made.error()));
        UniqueFd fd(*fd_made);
        if (auto w = writePNG(picture.get(), fd.Get()); !w) {
            fd.Reset();
            ::unlink(srcPNG.c_str());
            return Fail(Error::Wrap("转换图片", w.error()));
        }
        if (fd.Close() != 0) {
            const Error e = Error::FromErrno("关闭文件", errno);
            ::unlink(srcPNG.c_str());
            return Fail(Error::Wrap("保存临时图片", e));
        }
        // Lets go of the first bitmap before the second is decoded, so both are not in memory
        // together.
        picture.reset();
        FILE* raw = std::fopen(srcPNG.c_str(), "rbe");
        if (raw == nullptr) return Fail(Error::Wrap("保存临时图片", Error::FromErrno("读取文件", errno)));
        File f(raw);
        auto decoded = decodeFirstFrame(f.get(), limits_.maxPixels);
        if (!decoded) return Fail(R(code::Invalid, kPictureBroken, decoded.error()));
        picture = std::move(*decoded);
    }
    const fs::path tmp = withSuffix(dest, ".tmp.pdf");
    ::unlink(tmp.c_str());
    // Drawing takes no context, so cancellation is looked at just before it and again after.
    if (auto ended = ctx.Err()) return Fail(*ended);
    auto written = writeImagePage(picture.get(), page, tmp);
    picture.reset();
    if (auto ended = ctx.Err()) {
        ::unlink(tmp.c_str());
        return Fail(*ended);
    }
    if (!written) {
        ::unlink(tmp.c_str());
        return Fail(R(code::Invalid, "图片转换 PDF 失败", written.error()));
    }
    // Checked under the temporary name, so `dest` is replaced only by a PDF that opens and has
    // exactly one page.
    auto pages = readPDFPageCount(tmp);
    if (!pages) {
        ::unlink(tmp.c_str());
        return Fail(pages.error());
    }
    if (*pages != 1) {
        ::unlink(tmp.c_str());
        return Fail(R(code::Invalid, "图片应生成 1 页，实际生成了多页"));
    }
    if (::rename(tmp.c_str(), dest.c_str()) != 0) {
        const Error e = Error::FromErrno("重命名", errno);
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存打印文件", e));
    }
    info.PageCount = 1;
    // Hash and size describe the source picture, not the PDF made from it.
    info.ContentHash = d.hex;
    info.Size = d.bytes;
    return info;
}

}  // namespace tellam::infra::docproc
