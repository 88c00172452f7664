/*
 * Turns a print job into one backend submission, and the result of the run into success or a coded
 * failure. Print passes a chain of refusals (service, file, duplex, printer), then starts the time
 * limit, builds a PDF of the chosen pages if the job lists any, submits it and judges the result.
 * Failures made here go through Make and ToError, so that code, message and cause travel as one
 * payload. The constructor's fields are not written again, but the configured time limit is read
 * anew for a job that brings none.
 */
#include "infra/printjob/printjob.h"

#include <sys/stat.h>
#include <utf8proc.h>

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "infra/config/keys.h"
#include "infra/printjob/page_selection.h"

namespace tellam::infra::printjob {

namespace keys = config::keys;
namespace fs = std::filesystem;
using std::chrono::nanoseconds;
using std::chrono::seconds;

namespace {

// Holds when there is no configuration, or when its value is zero or less at construction.
constexpr seconds kFallbackTimeout{120};
constexpr std::size_t kMaxMessageBytes = 160;

// Builds the payload and lets ToError compose the visible text, so callers pass the bare message
// and never append the cause themselves.
tellam::Error Make(std::string_view code, std::string message, std::optional<tellam::Error> cause = std::nullopt) {
    return Error{std::string(code), std::move(message), std::move(cause)}.ToError();
}

// Unicode case folding, so that "Büro" finds "BÜRO". Text that is not
// valid UTF-8 is compared as it is.
std::string Fold(std::string_view s) {
    utf8proc_uint8_t* out = nullptr;
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                static_cast<utf8proc_ssize_t>(s.size()), &out,
                                static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
    // A negative length is utf8proc's error code and comes with no buffer to free; on success the
    // buffer is malloc'ed and must go back through free, not delete.
    if (n < 0) return std::string(s);
    std::string folded(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    std::free(out);
    return folded;
}

// The g format drops trailing zeros, so 210.0 gives "210" while 101.6 stays "101.6".
std::string Mm(double v) { return fmt::format("{:g}", v); }

// The media keyword in portrait form (width not above height).
std::string Media(const Job& job) {
    // A form name overrides PaperSize and the measures, and is passed on trimmed but otherwise
    // unchanged.
    const std::string form = base::TrimSpace(job.PaperFormName);
    if (!form.empty()) return form;
    if (job.PaperSize == printspec::kPaperA4) return "iso_a4_210x297mm";
    if (job.PaperSize == printspec::kPaperA3) return "iso_a3_297x420mm";
    if (job.PaperSize == printspec::kPaper6Inch) return "na_index-4x6_4x6in";
    double w = job.PaperWidthMM, h = job.PaperHeightMM;
    // Written as negated comparisons so that NaN is caught along with zero and negatives. The
    // empty result makes BuildOptions leave the media option out.
    if (!(w > 0) || !(h > 0)) return {};
    // A custom 297 x 210 sheet becomes "custom_210x297mm_210x297mm"; turning it is left to
    // orientation-requested.
    if (w > h) std::swap(w, h);
    const std::string size = Mm(w) + "x" + Mm(h) + "mm";
    return "custom_" + size + "_" + size;
}

}  // namespace

void to_json(nlohmann::json& j, const Error& e) { j = {{"code", e.Code}, {"message", e.Message}}; }

tellam::Error Error::ToError() const {
    std::string text = Message;
    if (Err) {
        const std::string& cause = Err->Text();
        if (Message.empty()) {
            // Err->Text() may already hold the message, as when Ready cuts its message out of the
            // cause; the find below keeps it from being shown twice.
            text = cause;
        } else if (cause.find(Message) == std::string::npos) {
            text = Message + ": " + cause;
        }
        // Handing over the cause as well keeps it reachable: Is() on the new error still finds
        // ErrPrinterUnavailable beneath a printer-offline failure.
        return tellam::Error::WithPayload(std::move(text), *this, *Err);
    }
    return tellam::Error::WithPayload(std::move(text), *this);
}

std::vector<std::pair<std::string, std::string>> BuildOptions(const Job& job) {
    std::vector<std::pair<std::string, std::string>> out;
    // Zero and negative counts are sent as one copy.
    out.emplace_back("copies", std::to_string(job.Copies > 1 ? job.Copies : 1));
    out.emplace_back("sides", job.Duplex ? "two-sided-long-edge" : "one-sided");
    out.emplace_back("print-color-mode", job.ColorMode == printspec::kColorColor ? "color" : "monochrome");
    if (auto media = Media(job); !media.empty()) out.emplace_back("media", std::move(media));
    // The IPP values are 3 for portrait and 4 for landscape.
    out.emplace_back("orientation-requested", job.Orientation == printspec::kLandscape ? "4" : "3");
    // A scale mode other than actual or shrink falls through to "fit".
    out.emplace_back("print-scaling", job.ScaleMode == printspec::kScaleActual   ? "none"
                                      : job.ScaleMode == printspec::kScaleShrink ? "auto-fit"
                                                                                 : "fit");
    return out;
}

std::string printableError(const printjob::Result& run, const std::optional<tellam::Error>& failure) {
    std::string text = base::TrimSpace(run.Stderr);
    if (text.empty()) text = base::TrimSpace(run.Stdout);
    if (!text.empty()) {
        // The text was trimmed first, so a final newline can't leave an empty last line:
        // "first\nsecond line\n" gives "second line".
        if (auto cut = text.find_last_of("\r\n"); cut != std::string::npos) text = text.substr(cut + 1);
        if (text.size() > kMaxMessageBytes) text.resize(kMaxMessageBytes);
        return "打印失败：" + text;
    }
    if (failure) return "打印失败：" + failure->Text();
    return fmt::format("打印失败（退出码 {}）", run.ExitCode);
}

Cups::Cups(std::shared_ptr<config::Config> cfg, Backend backend)
    : cfg_(std::move(cfg)), defaultTimeout_(kFallbackTimeout), backend_(std::move(backend)) {
    // Reads the setting once for DefaultTimeout(); timeout() asks the configuration again for each
    // job.
    if (cfg_) {
        if (const int64_t s = cfg_->Get(keys::PrintJobTimeoutSeconds); s > 0) defaultTimeout_ = seconds(s);
    }
}

// The job's own limit wins, then the present setting, then the value kept at construction. A
// changed setting thus reaches the next job without a new executor, and a setting put back to zero
// falls back to the constructor's value.
nanoseconds Cups::timeout(const Job& job) const {
    if (job.Timeout > nanoseconds::zero()) return job.Timeout;
    if (cfg_) {
        if (const int64_t s = cfg_->Get(keys::PrintJobTimeoutSeconds); s > 0) return seconds(s);
    }
    return defaultTimeout_;
}

// Gives the server address from the backend, not a file path. Print calls it first, so an
// unreachable service is reported before the file or printer is looked at.
tellam::Result<std::string> Cups::SumatraPath() {
    auto server = backend_.server();
    if (!server) return Fail(Make(printspec::code::SumatraMissing, "无法连接打印服务（CUPS），请确认打印服务已启动",
                                  server.error()));
    return server;
}

tellam::Result<std::string> Cups::ResolvePrinter(std::string_view raw) {
    const std::string name = base::TrimSpace(raw);
    auto list = backend_.listPrinters();
    if (!list) return Fail(Make(printspec::code::PrinterMissing, "无法读取本机打印机列表", list.error()));
    if (name.empty()) {
        for (const auto& p : *list) {
            if (p.IsDefault) return p.Name;
        }
        return Fail(Make(printspec::code::PrinterMissing, "未找到系统默认打印机"));
    }
    // Both sides are folded, and the listed spelling is returned: "büro laser" yields "BÜRO
    // Laser". The first match in list order wins.
    const std::string want = Fold(name);
    for (const auto& p : *list) {
        if (Fold(p.Name) == want) return p.Name;
    }
    return Fail(Make(printspec::code::PrinterMissing, fmt::format("打印机「{}」不存在或未连接", name)));
}

Status Cups::Ready(const base::Context&, std::string_view printer) {
    auto ready = backend_.checkReady(printer);
    if (ready) return Ok();
    const tellam::Error& err = ready.error();
    // A failure that doesn't say the printer is unavailable gets a general message, to which
    // ToError appends the cause.
    if (!err.Is(platform::spooler::ErrPrinterUnavailable)) {
        return Fail(Make(printspec::code::PrinterOffline, "打印机状态异常，未提交打印", err));
    }
    std::string reason = err.Text();
    const std::string lead = platform::spooler::ErrPrinterUnavailable.Text() + ": ";
    // With the general lead cut off, the message is the bare reason. As the cause's text contains
    // it, ToError shows that reason alone.
    if (reason.starts_with(lead)) reason = reason.substr(lead.size());
    return Fail(Make(printspec::code::PrinterOffline, std::move(reason), err));
}

tellam::Result<bool> Cups::SupportsDuplex(std::string_view printer) {
    // Without a query the answer is false here, whereas duplexUnsupported takes the same gap as no
    // ground for refusal.
    if (!backend_.supportsDuplex) return false;
    return backend_.supportsDuplex(printer);
}

// Gives an error only when the printer is known to lack duplex. An unknown default printer also
// gives nothing, since Print resolves it again and reports that failure itself.
std::optional<tellam::Error> Cups::duplexUnsupported(const Job& job) {
    std::string printer = base::TrimSpace(job.PrinterName);
    if (printer.empty()) {
        auto def = ResolvePrinter("");
        if (!def) return std::nullopt;
        printer = *def;
    }
    if (!backend_.supportsDuplex) return std::nullopt;
    auto duplex = backend_.supportsDuplex(printer);
    // A failed query counts as no objection; a definite false goes on to the refusal.
    if (!duplex || *duplex) return std::nullopt;
    return Make(printspec::code::DuplexUnsupported,
                fmt::format("打印机「{}」的当前驱动不支持双面打印，本次未提交（避免按单面输出）；若该机型支持双面（含手动翻面），"
                            "请安装厂商官方驱动后重试，否则请在规格中改为单面",
                            printer));
}

Outcome Cups::Print(const base::Context& ctx, const Job& job) {
    // Keeps its default ExitCode of -1, which marks the returns before submit as never run.
    printjob::Result refused;
    if (auto server = SumatraPath(); !server) return {refused, Fail(server.error())};
    struct stat st {};
    // A directory passes stat but not S_ISREG, so it is refused without a system cause; a missing
    // path carries its errno.
    if (job.FilePath.empty() || ::stat(job.FilePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::optional<tellam::Error> cause;
        if (!job.FilePath.empty() && ::stat(job.FilePath.c_str(), &st) != 0) {
            cause = tellam::Error::FromErrno("读取打印文件", errno);
        }
        return {refused, Fail(Make(printspec::code::FileMissing, "打印文件不存在或已被移动", cause))};
    }
    if (job.Duplex) {
        if (auto no = duplexUnsupported(job)) return {refused, Fail(*no)};
    }
    // A given name goes to submit trimmed but without a lookup in the printer list; an empty one
    // becomes the default printer's name.
    std::string printer = base::TrimSpace(job.PrinterName);
    if (printer.empty()) {
        auto def = ResolvePrinter("");
        if (!def) return {refused, Fail(def.error())};
        printer = *def;
    }
    // Time limit and Duration both start before the page PDF is built, so that work counts towards
    // them.
    const base::Context run_ctx = ctx.WithTimeout(timeout(job));
    const auto start = std::chrono::steady_clock::now();
    // CUPS's page-ranges takes ascending lists only and a raw queue ignores
    // it: a page list is sent as a PDF of those pages in that order.
    std::optional<PageSelection> selection;
    std::vector<int> pages;
    for (int p : job.PageList) {
        if (p > 0) pages.push_back(p);
    }
    if (!pages.empty()) {
        auto made = PageSelection::Make(job.FilePath, pages);
        if (!made) {
            refused.Stderr = made.error().LogText();
            return {refused, Fail(Make(printspec::code::PrintFailed, "打印失败：" + made.error().Text(), made.error()))};
        }
        // Held until Print returns, because submit reads the file in the private folder; the
        // returns below then remove that folder.
        selection.emplace(std::move(*made));
    }
    printjob::Result run =
        backend_.submit(run_ctx, printer, selection ? selection->Path() : fs::path(job.FilePath), BuildOptions(job));
    run.Duration = std::chrono::steady_clock::now() - start;

    // Must come before the exit code: submit also returns when the context ends, and its default
    // -1 would otherwise read as a failed submission.
    if (auto ended = run_ctx.Err()) {
        if (ended->Is(base::ErrDeadlineExceeded)) {
            return {run, Fail(Make(printspec::code::Timeout, "打印进程超时；作业可能已提交，请检查打印机后人工核对", *ended))};
        }
        return {run, Fail(Make(printspec::code::Interrupted, "打印已取消", *ended))};
    }
    // Below zero the job was never made, so an error is built from the error output, or from a
    // fixed text when that is blank, and kept as the cause.
    if (run.ExitCode < 0) {
        const tellam::Error failure = tellam::Error::New(base::TrimSpace(run.Stderr).empty() ? "无法提交打印作业"
                                                                                            : base::TrimSpace(run.Stderr));
        return {run, Fail(Make(printspec::code::PrintFailed, printableError(run, failure), failure))};
    }
    if (run.ExitCode != 0) return {run, Fail(Make(printspec::code::PrintFailed, printableError(run, std::nullopt)))};
    return {run, Ok()};
}

}  // namespace tellam::infra::printjob
