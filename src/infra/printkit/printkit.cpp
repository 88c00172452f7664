/*
 * Checks source files, has them turned into PDFs, and submits those to the print executor,
 * splitting a two-sided job into two passes when the printer cannot turn the paper. The first pass
 * sends the odd pages and stores the job under a random token; the second takes the job out by
 * that token, sends the even pages, and puts it back if anything fails. One mutex guards both the
 * waiting jobs and the table of printer locks, and is not held while printing. A separate mutex
 * per printer keeps the passes sent to the same printer from overlapping.
 */
#include "infra/printkit/printkit.h"

#include <openssl/rand.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/printjob/page_selection.h"

namespace tellam::infra::printkit {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnsupported = "当前系统不支持文档打印（仅 Windows）";

// Goes by name alone, to count the batch before a file is opened. The extension comes back in
// lower case with its dot, so "/a.DOCX" counts.
bool IsOfficePath(std::string_view path) {
    const std::string ext = docproc::extOf(path);
    return ext == ".doc" || ext == ".docx" || ext == ".xls" || ext == ".xlsx";
}

// The last element of a path, either separator counting.
std::string FileNameOf(std::string_view path) {
    // "C:\docs\a.pdf" gives "a.pdf"; a path without a separator is returned whole, and one ending
    // in a separator gives an empty name.
    const auto cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Why a source path is refused before it is opened, or nothing. Only local
// absolute paths: "/" begins one, "//" and "\\" begin a network path.
std::optional<std::string> validateSourcePath(std::string_view raw) {
    const std::string p = base::TrimSpace(raw);
    if (p.empty()) return "文件路径为空";
    // Tested before the absolute-path rule, so that "\\host\a.pdf" is told about network paths and
    // not about a missing leading slash.
    if (p.starts_with("//") || p.starts_with("\\\\")) return "不支持网络路径或被设备路径，请先把文件复制到本机";
    if (!p.starts_with("/")) return "文件路径必须是绝对路径";
    std::size_t start = 0;
    // Compares whole elements: "/x/../a.pdf" splits into "", "x", ".." and is refused, while
    // "/a..b.pdf" passes. At the last element end is p.size(), so start moves past it and the loop
    // ends.
    while (start <= p.size()) {
        std::size_t end = p.find_first_of("/\\", start);
        if (end == std::string::npos) end = p.size();
        if (p.compare(start, end - start, "..") == 0) return "文件路径非法";
        start = end + 1;
    }
    return std::nullopt;
}

// A RejectError carries a code and a reason meant for the user. Any other error is reduced to a
// general message, so its inner detail does not reach the analysis.
std::pair<std::string, std::string> reasonOfDoc(const tellam::Error& err) {
    if (const auto* r = err.As<docproc::RejectError>()) return {r->Code, r->Reason};
    return {std::string(printspec::code::Invalid), "文件无法读取"};
}

// A private folder (0700) of the temporary folder, gone with the object.
class PrivateTemp {
public:
    static tellam::Result<PrivateTemp> Make() {
        // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a
        // writable string and is the folder's path afterwards.
        std::string pattern = (printjob::TempRoot() / "tellam-print-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return Fail(Error::Wrap("创建测试文件", Error::FromErrno("创建临时目录", errno)));
        return PrivateTemp(fs::path(pattern));
    }
    // The source is cleared explicitly, since a moved-from path has no specified value and its
    // destructor would otherwise delete the folder the new object owns.
    PrivateTemp(PrivateTemp&& o) noexcept : dir_(std::move(o.dir_)) { o.dir_.clear(); }
    PrivateTemp(const PrivateTemp&) = delete;
    ~PrivateTemp() {
        if (dir_.empty()) return;
        // The error_code form does not throw on a file system error, which a destructor must not
        // let out; a folder that cannot be removed is left there.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& Dir() const { return dir_; }

private:
    explicit PrivateTemp(fs::path d) : dir_(std::move(d)) {}
    fs::path dir_;
};

}  // namespace

void to_json(nlohmann::json& j, const AnalysisItem& i) {
    j = nlohmann::json{{"path", i.Path},         {"fileName", i.FileName},     {"accepted", i.Accepted},
                       {"fileType", i.FileType}, {"pageCount", i.PageCount},   {"pageSource", i.PageSource},
                       {"size", i.Size},         {"warn", i.Warn},             {"code", i.Code},
                       {"reason", i.Reason}};
}

void to_json(nlohmann::json& j, const Analysis& a) {
    // Starts "items" as an array, so that an empty analysis is written as [] and not null.
    j = nlohmann::json{{"items", nlohmann::json::array()}, {"acceptedCount", a.AcceptedCount}, {"ignoredCount", a.IgnoredCount}};
    for (const auto& i : a.Items) j["items"].push_back(i);
}

// Options left unset get working defaults: an empty blank page function becomes
// docproc::AppendBlankPage, a lifetime of zero or less becomes 30 minutes, and a null clock
// becomes the system clock. A clock passed in is not owned and must outlive the service.
Service::Service(std::shared_ptr<docproc::Processor> docs, std::shared_ptr<printjob::Executor> exec,
                 std::shared_ptr<logger::Logger> log, Options opts)
    : docs_(std::move(docs)),
      exec_(std::move(exec)),
      log_(std::move(log)),
      appendBlankPage_(opts.appendBlankPage ? std::move(opts.appendBlankPage) : BlankPageFunc(
                                                                                  [](const base::Context& ctx, const fs::path& s, const fs::path& d,
                                                                                     const printspec::Spec& spec) {
                                                                                      return docproc::AppendBlankPage(ctx, s, d, spec);
                                                                                  })),
      pendingTTL_(opts.pendingTTL > std::chrono::nanoseconds::zero() ? opts.pendingTTL : kPendingTTL),
      now_(opts.clock != nullptr ? opts.clock : &base::SystemClock()) {}

std::shared_ptr<Service> New(std::shared_ptr<docproc::Processor> docs, std::shared_ptr<printjob::Executor> exec,
                             std::shared_ptr<logger::Logger> log) {
    return std::make_shared<Service>(std::move(docs), std::move(exec), std::move(log), Service::Options{});
}

// Too many files refuse the batch as a whole, before any is opened. Trouble with a single file
// only marks its item, so the result has one item per path, in the order given.
tellam::Result<Analysis> Service::Analyze(const base::Context& ctx, const std::vector<std::string>& paths) {
    Analysis out;
    if (paths.empty()) return out;
    if (paths.size() > kMaxBatch) return Fail(fmt::format("一次最多导入 {} 个文件", kMaxBatch));
    std::size_t office = 0;
    for (const auto& p : paths) office += IsOfficePath(p) ? 1 : 0;
    if (office > kMaxOfficeBatch) {
        return Fail(fmt::format("一次最多导入 {} 个 Word/Excel 文件（本批 {} 个），请分批导入", kMaxOfficeBatch, office));
    }
    // One deadline shared by the batch, not one per file: time spent on a slow document is gone
    // for those after it.
    const base::Context batch = ctx.WithTimeout(kBatchDeadline);
    for (const auto& p : paths) {
        AnalysisItem item;
        item.Path = p;
        item.FileName = FileNameOf(p);
        if (auto bad = validateSourcePath(p)) {
            item.Code = printspec::code::Invalid;
            item.Reason = *bad;
        } else if (auto info = docs_->Inspect(batch, p); !info) {
            std::tie(item.Code, item.Reason) = reasonOfDoc(info.error());
        } else {
            item.Accepted = true;
            item.FileType = info->Kind;
            item.PageCount = info->PageCount;
            item.PageSource = info->PageSource;
            item.Size = info->Size;
            item.Warn = info->Warn;
        }
        // Exactly one counter rises per item, so the two add up to the number of items.
        ++(item.Accepted ? out.AcceptedCount : out.IgnoredCount);
        out.Items.push_back(std::move(item));
    }
    return out;
}

tellam::Result<docproc::Info> Service::Prepare(const base::Context& ctx, const fs::path& source, const fs::path& dest,
                                               const printspec::Spec& spec) {
    // Normalised first, so an invalid spec fails before the processor is called and the processor
    // sees only settled values.
    const printspec::Spec s = TL_TRY(spec.Normalize());
    return docs_->Prepare(ctx, source, dest, s);
}

// Gives three answers: unsupported with the reason, supported but with the error that kept the
// path from being found, or supported with the path and no error.
Service::ToolState Service::ToolStatus() {
    if (!exec_->Supported()) return {false, "", Error::New(std::string(kUnsupported))};
    auto path = exec_->SumatraPath();
    if (!path) return {true, "", path.error()};
    return {true, *path, std::nullopt};
}

docproc::OfficeStatus Service::OfficeStatus(const base::Context& ctx) {
    // Only a PDFProcessor is asked about conversion; with any other processor the status says that
    // conversion is not enabled.
    if (auto* p = dynamic_cast<docproc::PDFProcessor*>(docs_.get())) return p->OfficeStatus(ctx);
    docproc::OfficeStatus st;
    st.Error = "未启用 Word/Excel 转换";
    return st;
}

tellam::Result<int> Service::PruneOfficeCache(base::Clock::TimePoint now, std::chrono::nanoseconds maxAge) {
    // With any other processor there is no cache to prune here, and the answer is 0.
    if (auto* p = dynamic_cast<docproc::PDFProcessor*>(docs_.get())) return p->PruneOfficeCache(now, maxAge);
    return 0;
}

// True only when a two-sided job meets a printer that clearly answers no. A one-sided job returns
// before the printer is queried.
tellam::Result<bool> Service::manualDuplexRequired(const printspec::Spec& spec, const std::string& printer) {
    if (!spec.Duplex) return false;
    auto duplex = exec_->SupportsDuplex(printer);
    // An unanswered query goes to the executor as two-sided; it decides.
    return duplex && !*duplex;
}

// mu_ covers just the lookup; the shared pointer lets the caller lock the printer after mu_ is
// released, so a slow submission does not block token calls. Entries stay for the life of the
// service, one per printer name.
std::shared_ptr<std::mutex> Service::printerLock(const std::string& printer) {
    std::lock_guard lock(mu_);
    auto& m = printerLocks_[printer];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

// Leaves Duplex and PageList at their defaults, because they depend on the pass being printed and
// are set by the caller.
printjob::Job Service::jobOf(const std::string& file, const std::string& printer, const printspec::Spec& spec) const {
    printjob::Job j;
    j.FilePath = file;
    j.PrinterName = printer;
    j.Copies = spec.Copies;
    j.ColorMode = spec.ColorMode;
    j.PaperSize = spec.PaperSize;
    j.PaperWidthMM = spec.PaperWidthMM;
    j.PaperHeightMM = spec.PaperHeightMM;
    j.PaperFormName = spec.PaperFormName;
    j.Orientation = spec.Orientation;
    j.ScaleMode = spec.ScaleMode;
    return j;
}

// The caller must hold mu_. A job is already gone at the exact moment of its expiry. No timer
// runs: the sweep happens when a job is stored, taken or counted.
void Service::pruneExpiredLocked() {
    const auto now = now_->Now();
    std::erase_if(pending_, [&](const auto& kv) { return kv.second.expiresAt <= now; });
}

tellam::Result<ManualDuplex> Service::remember(pendingJob job, int64_t copies) {
    unsigned char raw[16];
    // RAND_bytes reports success only with 1. The 16 bytes become 32 hex digits, the padding
    // turning 7 into "07" so that the length stays fixed.
    if (RAND_bytes(raw, sizeof raw) != 1) return Fail("随机数不可用");
    std::string token;
    for (unsigned char b : raw) token += fmt::format("{:02x}", b);
    job.expiresAt = now_->Now() + std::chrono::duration_cast<base::Clock::TimePoint::duration>(pendingTTL_);
    // Copied out before the job is moved into the map below, which leaves job's strings
    // unspecified.
    ManualDuplex md{token, job.printerName, job.pageCount, copies, job.expiresAt};
    std::lock_guard lock(mu_);
    pruneExpiredLocked();
    pending_[token] = std::move(job);
    return md;
}

// Finding and erasing under one lock means that two calls with the same token cannot both print.
// Sweeping first refuses an expired token even if nothing else has cleared it.
std::optional<Service::pendingJob> Service::takePending(const std::string& token) {
    std::lock_guard lock(mu_);
    pruneExpiredLocked();
    auto it = pending_.find(token);
    if (it == pending_.end()) return std::nullopt;
    pendingJob job = std::move(it->second);
    pending_.erase(it);
    return job;
}

// The job keeps its old expiresAt, so a failed second pass does not buy more time.
void Service::restorePending(const std::string& token, pendingJob job) {
    std::lock_guard lock(mu_);
    pending_[token] = std::move(job);
}

// Whatever can refuse the job is checked before submission, since paper that has gone through
// cannot be called back. Only then are the odd pages, or the whole document, sent.
tellam::Result<printkit::Result> Service::Print(const base::Context& ctx, const Request& req) {
    const printspec::Spec spec = TL_TRY(req.Spec.Normalize());
    if (!exec_->Supported()) return Fail(std::string(kUnsupported));
    const std::string printer = TL_TRY(exec_->ResolvePrinter(spec.PrinterName));
    TL_CHECK(exec_->Ready(ctx, printer));
    if (req.FilePath.empty()) return Fail("打印文件路径为空");
    // stat follows symbolic links, so a link to a regular file is accepted; a folder or a device
    // is refused below.
    struct stat st {};
    if (::stat(req.FilePath.c_str(), &st) != 0) {
        return Fail(Error::Wrap("打印文件不存在或不可读", Error::FromErrno("读取打印文件", errno)));
    }
    if (!S_ISREG(st.st_mode)) return Fail("打印文件不是普通文件");
    const bool manual = TL_TRY(manualDuplexRequired(spec, printer));
    // The count is needed only here, to work out the page lists; an ordinary job prints without
    // it.
    if (manual && req.PageCount <= 0) return Fail("手动双面打印需要提供总页数");

    printjob::Job job = jobOf(req.FilePath, printer, spec);
    job.Duplex = spec.Duplex && !manual;
    if (manual) {
        // Five pages give 1, 3, 5; a single page gives just 1.
        for (int p = 1; p <= req.PageCount; p += 2) job.PageList.push_back(p);
    }
    {
        // lock is declared before held, so the mutex is released before this reference to it goes
        // away.
        auto lock = printerLock(printer);
        std::lock_guard held(*lock);
        auto out = exec_->Print(ctx, job);
        TL_CHECK(out.Err);
    }
    if (!manual) return printkit::Result{};
    // Stored only after the odd pages were accepted, so the lifetime starts then. If storing
    // fails, the message has to say that those pages are already out.
    auto md = remember(pendingJob{req.FilePath, spec, printer, req.PageCount, {}}, spec.Copies);
    if (!md) return Fail(Error::Wrap("奇数页已提交，但记录待翻面状态失败", md.error()));
    return printkit::Result{*md};
}

// Taking the token out first gives this call sole use of the job. Each failure after that puts it
// back, so the user can try again with the same token until it expires.
Status Service::ContinueManualDuplex(const base::Context& ctx, const std::string& token) {
    auto taken = takePending(token);
    if (!taken) return Fail("没有等待翻面的打印任务，请重新打印");
    pendingJob job = std::move(*taken);
    if (auto ready = exec_->Ready(ctx, job.printerName); !ready) {
        restorePending(token, std::move(job));
        return ready;
    }
    int n = job.pageCount;
    std::string file = job.filePath;
    std::optional<fs::path> evenCopy;
    // With an odd count the last sheet has no back. A blank page is added so that every sheet goes
    // through the second pass: five pages become six.
    if (n % 2 == 1) {
        evenCopy = fs::path(job.filePath + ".duplex-even.pdf");
        // The guard that deletes the copy does not exist yet, so a half-written file is removed by
        // hand here.
        if (auto made = appendBlankPage_(ctx, job.filePath, *evenCopy, job.spec); !made) {
            ::unlink(evenCopy->c_str());
            restorePending(token, std::move(job));
            return Fail(Error::Wrap("生成双面空白页失败，请重试", made.error()));
        }
        file = evenCopy->string();
        ++n;
    }
    // Deletes the copy on every way out from here, failed prints included; a retry writes it anew.
    // It holds a reference, so evenCopy must be declared before it.
    struct Gone {
        const std::optional<fs::path>& p;
        ~Gone() {
            if (p) ::unlink(p->c_str());
        }
    } gone{evenCopy};
    // Prints from file, which may be the copy, while job.filePath still names the prepared PDF; a
    // restored job therefore starts again from that.
    printjob::Job even = jobOf(file, job.printerName, job.spec);
    even.Duplex = false;
    // Runs downwards, so the back of the last sheet is printed first: 6, 4, 2 for five pages,
    // where 6 is the blank.
    for (int p = n; p >= 2; p -= 2) even.PageList.push_back(p);
    Status printed = Ok();
    {
        auto lock = printerLock(job.printerName);
        std::lock_guard held(*lock);
        printed = exec_->Print(ctx, even).Err;
    }
    if (!printed) {
        restorePending(token, std::move(job));
        return printed;
    }
    return Ok();
}

// An unknown or already used token is simply ignored.
void Service::CancelManualDuplex(const std::string& token) {
    std::lock_guard lock(mu_);
    pending_.erase(token);
}

int Service::PendingManualDuplex() {
    std::lock_guard lock(mu_);
    pruneExpiredLocked();
    return static_cast<int>(pending_.size());
}

// Prints one page that lists the spec's own settings. The folder is created before the remaining
// checks, and its destructor removes it on each early return.
Status Service::TestPrint(const base::Context& ctx, const printspec::Spec& raw) {
    const printspec::Spec spec = TL_TRY(raw.Normalize());
    if (!exec_->Supported()) return Fail(std::string(kUnsupported));
    // A private folder, not a reserved name in the shared temporary folder
    // that another user could take over between reserving and writing.
    const PrivateTemp temp = TL_TRY(PrivateTemp::Make());
    const fs::path pdf = temp.Dir() / "tellam-print-test.pdf";
    const std::string printer = TL_TRY(exec_->ResolvePrinter(spec.PrinterName));
    TL_CHECK(exec_->Ready(ctx, printer));
    const bool manual = TL_TRY(manualDuplexRequired(spec, printer));
    const std::string sides = manual        ? "duplex (manual: odd pages first, then flip and print even pages)"
                              : spec.Duplex ? "duplex"
                                            : "single";
    TL_CHECK(docproc::WriteTestPDF(ctx, pdf,
                                   {"Paper: " + spec.PaperSize, "Color: " + spec.ColorMode, "Sides: " + sides,
                                    "Orientation: " + spec.Orientation},
                                   spec));
    printjob::Job job = jobOf(pdf.string(), printer, spec);
    // One copy whatever the spec asks for. When the printer cannot turn paper, the page goes out
    // one-sided and no job is left waiting.
    job.Copies = 1;
    job.Duplex = spec.Duplex && !manual;
    // The folder disappears as this returns, so the executor must have finished with the file by
    // then.
    return exec_->Print(ctx, job).Err;
}

}  // namespace tellam::infra::printkit
