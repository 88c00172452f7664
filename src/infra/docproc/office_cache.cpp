/*
 * Recognises Office documents by their first bytes and keeps a cache of the PDFs converted from
 * them, one folder per engine and entries named by the SHA-256 of the source. ensureOfficePDF
 * looks in the cache first; on a miss it copies the source into a staging folder, converts that
 * copy, stores the PDF and then writes a small JSON record beside it. Lookups read the record but
 * manage without it. PruneOfficeCache deletes old entries and abandoned staging folders. Converter
 * failures reach the user as RejectErrors by way of mapConversionError.
 */
#include "infra/docproc/office_cache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "base/text.h"
#include "base/time_text.h"
#include "infra/docproc/processor.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/unique_fd.h"

namespace tellam::infra::docproc {
namespace fs = std::filesystem;
using platform::fs::UniqueFd;

namespace {

// Lookup, storing and pruning all work below this subfolder, so entries under another name are
// neither found nor pruned.
constexpr std::string_view kLayoutDir = "v1";
// Marks staging folders among the engine folders: lookups skip them and pruning gives them an age
// limit of their own.
constexpr std::string_view kStagePrefix = "stage-";
constexpr std::string_view kMetaSuffix = ".meta.json";
constexpr auto kStageMaxAge = std::chrono::hours(24);

const char* const kNotReadable = "文件不存在或无法读取";
const char* const kNotOffice = "文件内容不是有效的 Word/Excel 文档";

// The text from the last "." after the last "/" or "\\", lower-cased.
std::string LowerExt(const fs::path& p) {
    const std::string s = p.string();
    const auto slash = s.find_last_of("/\\");
    const auto dot = s.find_last_of('.');
    // The same rule as extOf: "a.b/c" gives nothing, "a.b/C.DOCX" gives ".docx".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return base::AsciiLower(std::string_view(s).substr(dot));
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A write to `fd` of all of `data`, across short writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // errno still holds write's error here; callers read it before doing anything else.
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

struct CopyOutcome {
    int64_t bytes = 0;
    std::string sha256;  // lower-case hex; filled only when asked for
};

enum class WithDigest { No, Yes };

// The copy under every atomic copy of this folder: "<dst>.tmp" written with
// mode 0600, then renamed onto `dst`. The texts are the caller's ("创建文件" …).
Result<CopyOutcome> CopyThroughTemp(const fs::path& src, const fs::path& dst, WithDigest digest) {
    // Links are followed on purpose: the source may be a /proc/self/fd name, which is itself a
    // link and would fail with O_NOFOLLOW.
    UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Fail(Error::FromErrno("打开文件", errno));
    // The name is fixed by `dst`, so two copies to one destination must not run at the same time.
    const fs::path tmp = dst.string() + ".tmp";
    UniqueFd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out) return Fail(Error::Wrap("创建文件", Error::FromErrno("open", errno)));
    // Stays null when no digest is wanted, and the tests of `md` below rely on that.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(nullptr, &EVP_MD_CTX_free);
    if (digest == WithDigest::Yes) {
        md.reset(EVP_MD_CTX_new());
        if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) {
            ::unlink(tmp.c_str());
            return Fail(Error::Wrap("复制文件", Error::New("SHA-256 不可用")));
        }
    }
    CopyOutcome res;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because unlink may overwrite errno.
            const int e = errno;
            ::unlink(tmp.c_str());
            return Fail(Error::Wrap("复制文件", Error::FromErrno("read", e)));
        }
        if (!WriteAll(out.Get(), buf.data(), static_cast<std::size_t>(n))) {
            const int e = errno;
            ::unlink(tmp.c_str());
            return Fail(Error::Wrap("复制文件", Error::FromErrno("write", e)));
        }
        // Fed from the same buffer that was just written, so the digest is that of the copy even
        // if the source changes during the read.
        if (md) EVP_DigestUpdate(md.get(), buf.data(), static_cast<std::size_t>(n));
        res.bytes += n;
    }
    if (out.Close() != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存文件", Error::FromErrno("close", e)));
    }
    // Until this rename `dst` keeps its old content, and a failure up to here leaves it untouched.
    if (::rename(tmp.c_str(), dst.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return Fail(Error::Wrap("保存文件", Error::FromErrno("rename", e)));
    }
    if (md) {
        std::array<unsigned char, EVP_MAX_MD_SIZE> sum{};
        unsigned int len = 0;
        EVP_DigestFinal_ex(md.get(), sum.data(), &len);
        static constexpr char kHex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < len; ++i) {
            // High half first: the byte 0xAF gives "af".
            res.sha256 += kHex[sum[i] >> 4];
            res.sha256 += kHex[sum[i] & 15];
        }
    }
    return res;
}

// Whether `p` is a regular file of more than 0 bytes (links not followed).
bool NonEmptyRegular(const fs::path& p) {
    struct stat st {};
    // lstat, so a link does not count even when it points to a good file.
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Names of the entries of `dir` in name order, or nothing when it cannot be listed.
std::optional<std::vector<fs::directory_entry>> SortedEntries(const fs::path& dir, std::error_code& ec) {
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    std::vector<fs::directory_entry> out;
    for (const auto& e : it) out.push_back(e);
    // A directory lists in no set order; sorting makes lookups try the engine folders in the same
    // order each time.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return out;
}

// Removes the staging folder of one conversion on every way out.
class StageGuard {
public:
    explicit StageGuard(fs::path dir) : dir_(std::move(dir)) {}
    ~StageGuard() {
        std::error_code ec;
        // The error is dropped, since a destructor must not throw. A folder that stays behind is
        // left to PruneOfficeCache.
        fs::remove_all(dir_, ec);
    }
    StageGuard(const StageGuard&) = delete;
    StageGuard& operator=(const StageGuard&) = delete;

private:
    fs::path dir_;
};

// The cache record, written directly beside the cached PDF. A record that
// cannot be written costs nothing but the engine's version on a later hit.
void WriteCacheRecord(const fs::path& file, const std::string& digest, int64_t pdfSize, const ConversionResult& r,
                      base::Clock::TimePoint now) {
    nlohmann::ordered_json meta;
    meta["schema"] = 1;
    meta["sourceHash"] = digest;
    meta["sourceSize"] = pdfSize;
    meta["engine"] = r.Engine;
    meta["engineVersion"] = r.EngineVersion;
    meta["createdAt"] = base::FormatTimeText(now, base::TimeFraction::Trimmed);
    // `replace` swaps invalid UTF-8 in the engine's strings for a substitute character; by default
    // dump would throw.
    const std::string text = meta.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Written without a temporary: a record cut short fails to parse, and the lookup then falls
    // back on the folder's name.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return;
    if (WriteAll(fd.Get(), text.data(), text.size())) static_cast<void>(fd.Close());
}

}  // namespace

// Returns nothing when the content fits the extension, otherwise the refusal. `ext` is compared in
// lower case with its dot.
std::optional<tellam::Error> sniffOffice(std::string_view ext, const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Reject("read_failed", kNotReadable, Error::FromErrno("open", errno));
    std::array<unsigned char, 8> head{};
    std::size_t got = 0;
    // A read may return fewer than 8 bytes, so it repeats until the buffer is full, the file ends
    // or an error stops it.
    while (got < head.size()) {
        const ssize_t n = ::read(fd.Get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    static constexpr std::array<unsigned char, 4> kZip{0x50, 0x4B, 0x03, 0x04};
    static constexpr std::array<unsigned char, 8> kCompound{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // `got` is tested first, so a short file is not judged by the zeros left in the buffer.
    const bool zip = got >= kZip.size() && std::equal(kZip.begin(), kZip.end(), head.begin());
    const bool compound = got >= kCompound.size() && std::equal(kCompound.begin(), kCompound.end(), head.begin());
    if (ext == ".docx" || ext == ".xlsx") {
        if (zip) return std::nullopt;
        // An encrypted OOXML document is a compound file holding the package.
        if (compound) return Reject("office_encrypted", "文档已加密或需要密码，请取消密码后另存为新文件再打印");
        return Reject("invalid", kNotOffice);
    }
    // The older formats must be compound files; a zip under ".doc" is refused, as is any other
    // extension.
    if ((ext == ".doc" || ext == ".xls") && compound) return std::nullopt;
    return Reject("invalid", kNotOffice);
}

tellam::Error mapConversionError(const tellam::Error& err) {
    // Looked for first, so the converter's own code and message win over a deadline or
    // cancellation further down in the error.
    if (const ConversionError* ce = err.As<ConversionError>()) {
        static constexpr std::array<std::string_view, 5> kKept{"office_busy", "office_timeout", "office_encrypted",
                                                                "office_convert_failed", "office_engine_missing"};
        // These codes pass through unchanged. Another code becomes "office_convert_failed", but
        // its message is still shown.
        const bool kept = std::find(kKept.begin(), kKept.end(), ce->Code) != kKept.end();
        std::string reason = base::TrimSpace(ce->Message);
        // Covers a message of nothing but blanks too, since it has been trimmed.
        if (reason.empty()) reason = "Word/Excel 转换失败";
        return Reject(kept ? ce->Code : "office_convert_failed", std::move(reason), err);
    }
    if (err.Is(base::ErrDeadlineExceeded))
        return Reject("office_timeout", "Word/Excel 转换超时，请检查文件是否弹出了需要确认的对话框", err);
    if (err.Is(base::ErrCanceled)) return Reject("office_convert_failed", "Word/Excel 转换已取消", err);
    return Reject("office_convert_failed", "Word/Excel 转换失败", err);
}

Result<int64_t> copyFileAtomic(const fs::path& src, const fs::path& dst) {
    auto r = CopyThroughTemp(src, dst, WithDigest::No);
    if (!r) return Fail(r.error());
    return r->bytes;
}

std::string sanitizeEngine(std::string_view engine) {
    std::string out;
    // Only ASCII letters, digits, "-" and "_" survive, so the result is a single folder name: "ms
    // office/16" becomes "msoffice16". A name with none of these becomes "office".
    for (char c : base::TrimSpace(engine.empty() ? std::string_view("office") : engine)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_';
        if (keep) out += c;
    }
    return out.empty() ? "office" : out;
}

bool engineAllowed(std::string_view preference, std::string_view engine) {
    // The prefix decides: "ms-x" suits "ms-office" but not "wps", and plain "office" suits
    // neither. Other preferences accept every engine.
    if (preference == "wps") return StartsWith(engine, "wps-");
    if (preference == "ms-office") return StartsWith(engine, "ms-");
    return true;
}

std::optional<OfficeCacheHit> PDFProcessor::lookupOfficeCache(const std::string& digest) const {
    std::error_code ec;
    auto entries = SortedEntries(officeCacheDir_ / kLayoutDir, ec);
    if (!entries) return std::nullopt;
    for (const auto& e : *entries) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory(ec) || StartsWith(name, kStagePrefix)) continue;
        // The folder's name stands in as the engine until a readable record gives the exact one.
        OfficeCacheHit hit{e.path() / (digest + ".pdf"), name, ""};
        if (auto text = platform::fs::ReadFile(e.path() / (digest + std::string(kMetaSuffix)))) {
            // With exceptions off, broken JSON gives a discarded value, which is not an object and
            // is passed over.
            const auto meta = nlohmann::json::parse(*text, nullptr, false);
            if (meta.is_object()) {
                if (auto it = meta.find("engine"); it != meta.end() && it->is_string()) hit.Engine = *it;
                if (auto it = meta.find("engineVersion"); it != meta.end() && it->is_string())
                    hit.EngineVersion = *it;
            }
        }
        // Tested after the record is read, so the preference applies to the recorded engine where
        // there is one.
        if (!engineAllowed(officePreference_, hit.Engine)) continue;
        // An empty or missing PDF is no hit, and the next engine folder gets its turn.
        if (NonEmptyRegular(hit.Path)) return hit;
    }
    return std::nullopt;
}

Result<OfficePDF> PDFProcessor::ensureOfficePDF(const base::Context& ctx, const fs::path& source,
                                                const std::string& digest, std::string_view ext) {
    // Held for the whole conversion, so this processor converts one document at a time. A caller
    // that waited for the same document then finds it in the cache.
    std::lock_guard lock(officeMu_);
    // Comes before the lookup, so without a converter even a document already in the cache is
    // refused.
    if (!converter_) return Fail(Reject("office_engine_missing", "未检测到可用的 Word/Excel 或 WPS，暂时无法打印该文件"));
    if (base::TrimSpace(officeCacheDir_.string()).empty())
        return Fail(Reject("office_convert_failed", "Word/Excel 转换缓存目录未配置"));
    if (auto hit = lookupOfficeCache(digest)) return OfficePDF{hit->Path, {hit->Engine, "", hit->EngineVersion}};

    const fs::path root = officeCacheDir_ / kLayoutDir;
    if (auto made = platform::fs::EnsureDir(root); !made)
        return Fail(Reject("office_convert_failed", "无法创建转换缓存目录", made.error()));
    // mkdtemp writes the unique name over the X's in place, so the string has to be modifiable.
    // The folder it makes is open to its owner only.
    std::string stageTemplate = (root / (std::string(kStagePrefix) + "XXXXXX")).string();
    if (::mkdtemp(stageTemplate.data()) == nullptr)
        return Fail(Reject("office_convert_failed", "无法创建转换临时目录", Error::FromErrno("mkdtemp", errno)));
    const fs::path stage = stageTemplate;
    StageGuard removeStage(stage);

    // The document is converted from a copy of our own, so a file changed
    // or replaced meanwhile cannot slip under a digest it does not have: the
    // cache entry is named by the bytes actually converted.
    const fs::path staged = stage / ("input" + (ext.empty() ? LowerExt(source) : std::string(ext)));
    auto copied = CopyThroughTemp(source, staged, WithDigest::Yes);
    if (!copied) return Fail(Reject("read_failed", kNotReadable, copied.error()));
    const std::string name = copied->sha256;
    // The source changed after it was hashed. The copy's own digest counts from here on, and the
    // cache may already have that version.
    if (name != digest) {
        if (auto hit = lookupOfficeCache(name)) return OfficePDF{hit->Path, {hit->Engine, "", hit->EngineVersion}};
    }

    const fs::path out = stage / "out.pdf";
    // The time limit covers the conversion alone, not the wait for the lock or the copying.
    const base::Context convertCtx = ctx.WithTimeout(EffectiveOfficeTimeout());
    auto converted = converter_->Convert(convertCtx, staged, out);
    if (!converted) return Fail(mapConversionError(converted.error()));

    // The converter's word is not enough: a missing or empty PDF is a failure and must not get
    // into the cache.
    struct stat st {};
    if (::stat(out.c_str(), &st) != 0)
        return Fail(Reject("office_convert_failed", "Word/Excel 转换未生成 PDF", Error::FromErrno("stat", errno)));
    if (st.st_size == 0) return Fail(Reject("office_convert_failed", "Word/Excel 转换未生成 PDF"));

    const fs::path engineDir = root / sanitizeEngine(converted->Engine);
    if (auto made = platform::fs::EnsureDir(engineDir); !made)
        return Fail(Reject("office_convert_failed", "无法创建转换缓存目录", made.error()));
    const fs::path cached = engineDir / (name + ".pdf");
    // Copied through a temporary name, so a lookup does not meet a half-written PDF under the
    // final one.
    auto stored = copyFileAtomic(out, cached);
    if (!stored) return Fail(Reject("office_convert_failed", "写入转换缓存失败", stored.error()));
    // Written after the PDF, so stopping in between leaves an entry that can still be used.
    WriteCacheRecord(engineDir / (name + std::string(kMetaSuffix)), name, *stored, *converted, clock_->Now());
    // Names the cached file, because the staging folder with `out` is deleted on return.
    return OfficePDF{cached, *converted};
}

Result<int> PDFProcessor::PruneOfficeCache(base::Clock::TimePoint now, std::chrono::nanoseconds maxAge) {
    // With no folder set, the path below would be a plain "v1" in the working directory.
    if (base::TrimSpace(officeCacheDir_.string()).empty()) return 0;
    std::error_code ec;
    auto entries = SortedEntries(officeCacheDir_ / kLayoutDir, ec);
    if (!entries) {
        // No cache yet means nothing to remove, not a failure.
        if (ec == std::errc::no_such_file_or_directory) return 0;
        return Fail(Error::FromErrno("读取转换缓存目录", ec.value()));
    }
    // Modification times are compared on the caller's clock.
    const auto mtimeOf = [](const fs::path& p) -> std::optional<base::Clock::TimePoint> {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
        // Seconds and nanoseconds since 1970 are taken as the clock's own count, so `now` must use
        // that epoch too.
        return base::Clock::TimePoint(std::chrono::duration_cast<base::Clock::TimePoint::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    };
    int removed = 0;
    for (const auto& e : *entries) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::string name = e.path().filename().string();
        if (StartsWith(name, kStagePrefix)) {
            const auto m = mtimeOf(e.path());
            // `maxAge` plays no part here: the fixed 24 hours spare the folder of a conversion
            // still running, even when the cache is pruned with a short age.
            if (m && *m < now - kStageMaxAge) {
                std::error_code rec;
                fs::remove_all(e.path(), rec);
                // A staging folder counts as one, however many files it held.
                if (!rec) ++removed;
            }
            continue;
        }
        std::error_code lec;
        auto files = SortedEntries(e.path(), lec);
        if (!files) continue;
        const auto cutoff = now - std::chrono::duration_cast<base::Clock::TimePoint::duration>(maxAge);
        for (const auto& f : *files) {
            const auto m = mtimeOf(f.path());
            // A file exactly `maxAge` old is kept. Age runs from when the file was written, as a
            // cache hit does not renew it, and a PDF and its record are judged separately.
            if (!m || *m >= cutoff) continue;
            // Only successful removals are counted; what could not be removed is tried again on
            // the next call. The engine folders themselves stay.
            if (::remove(f.path().c_str()) == 0) ++removed;
        }
    }
    return removed;
}

}  // namespace tellam::infra::docproc
