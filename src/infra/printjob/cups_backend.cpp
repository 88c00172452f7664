/*
 * Prints PDF files through CUPS and supplies the backend functions that the executor is built
 * with. Submit opens the file, creates a job, streams the document into it and then polls the job
 * until it ends or the context's wait says to stop. One connection serves all those steps.
 * Failures come back as a result with exit code -1 and a reason, and once a job exists a failed
 * transfer also cancels it.
 */
#include <cups/cups.h>
#include <fcntl.h>

#include <memory>

#include <fmt/format.h>

#include "infra/printjob/printjob.h"
#include "platform/fs/unique_fd.h"
#include "platform/spooler/cups_spooler.h"

namespace tellam::infra::printjob {

namespace {

constexpr const char* kJobTitle = "Tellam Document";
constexpr int kExchangeMs = 5000;
constexpr auto kPoll = std::chrono::milliseconds(100);

struct HttpCloser {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
struct IppDeleter {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

Http Connect() {
    return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kExchangeMs, nullptr));
}

// CUPS keeps only the latest status, so call this before any further CUPS request. Without a text
// it gives the code, such as "IPP 0x0406".
std::string LastError() {
    const char* s = cupsLastErrorString();
    return s != nullptr && *s != '\0' ? s : fmt::format("IPP 0x{:04x}", static_cast<int>(cupsLastError()));
}

printjob::Result Failed(std::string why) {
    printjob::Result r;
    r.ExitCode = -1;
    r.Stderr = std::move(why);
    return r;
}

// The job's state and CUPS's words about it; 0 when it cannot be read.
struct JobState {
    int state = 0;
    std::string message;
    bool gone = false;
};

JobState QueryJob(http_t* http, int job) {
    Ipp req(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    const std::string uri = fmt::format("ipp://localhost/jobs/{}", job);
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    static const char* const kWanted[] = {"job-state", "job-state-message"};
    ippAddStrings(req.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kWanted);
    // cupsDoRequest frees the request itself, so ownership is released to it; the response is ours
    // to delete.
    Ipp resp(cupsDoRequest(http, req.release(), "/"));
    JobState out;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        out.gone = true;
        return out;
    }
    // State 0 matches no final state, so Submit simply asks again at the next poll.
    if (resp == nullptr) return out;
    if (auto* a = ippFindAttribute(resp.get(), "job-state", IPP_TAG_ENUM)) out.state = ippGetInteger(a, 0);
    if (auto* a = ippFindAttribute(resp.get(), "job-state-message", IPP_TAG_TEXT)) {
        if (const char* s = ippGetString(a, 0, nullptr)) out.message = s;
    }
    return out;
}

printjob::Result Submit(const base::Context& ctx, const std::string& printer, const std::filesystem::path& pdf,
                        const std::vector<std::pair<std::string, std::string>>& options) {
    // c_str() would end at the NUL and name a different printer.
    if (printer.find('\0') != std::string::npos) return Failed("打印机名称含有非法字符");
    // Opened before connecting, so an unreadable file leaves no job behind.
    platform::fs::UniqueFd fd(::open(pdf.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Failed(tellam::Error::FromErrno("读取打印文件", errno).Text());
    Http http = Connect();
    if (!http) return Failed("无法连接打印服务（CUPS）");
    cups_option_t* opts = nullptr;
    int n = 0;
    // Each call returns the new count and may move the array, so both are carried into the next
    // one.
    for (const auto& [k, v] : options) n = cupsAddOption(k.c_str(), v.c_str(), n, &opts);
    const int job = cupsCreateJob(http.get(), printer.c_str(), kJobTitle, n, opts);
    // The options are freed before the job number is checked, which covers the failure path too.
    cupsFreeOptions(n, opts);
    if (job <= 0) return Failed("创建打印作业失败：" + LastError());
    printjob::Result run;
    run.Stdout = fmt::format("request id is {}-{}", printer, job);
    // A job whose document never arrived would wait in the queue for ever.
    auto abandon = [&](std::string why) {
        run.ExitCode = -1;
        run.Stderr = std::move(why);
        (void)cupsCancelJob2(http.get(), printer.c_str(), job, 0);
        return run;
    };
    // The final 1 marks this as the job's last document.
    if (cupsStartDocument(http.get(), printer.c_str(), job, kJobTitle, "application/pdf", 1) != HTTP_STATUS_CONTINUE) {
        return abandon("写入打印数据失败：" + LastError());
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buf, sizeof buf);
        if (got == 0) break;
        if (got < 0 || cupsWriteRequestData(http.get(), buf, static_cast<std::size_t>(got)) != HTTP_STATUS_CONTINUE) {
            // The reason is built first because finishing the document and cancelling the job can
            // overwrite both errno and the CUPS status.
            const std::string why =
                got < 0 ? tellam::Error::FromErrno("读取打印文件", errno).Text() : "写入打印数据失败：" + LastError();
            (void)cupsFinishDocument(http.get(), printer.c_str());
            return abandon(why);
        }
    }
    // IPP success codes run from 0x0000 to 0x0007, this constant; anything greater is an error.
    if (cupsFinishDocument(http.get(), printer.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return abandon("结束打印作业失败：" + LastError());
    }
    // Success is the job printed, not the job queued.
    for (;;) {
        const JobState st = QueryJob(http.get(), job);
        // A job the server no longer knows counts as printed.
        if (st.gone || st.state == IPP_JSTATE_COMPLETED) {
            run.ExitCode = 0;
            return run;
        }
        // Exit code 1 means the job was accepted but ended unprinted, unlike the -1 of a failed
        // submission.
        if (st.state == IPP_JSTATE_CANCELED || st.state == IPP_JSTATE_ABORTED) {
            run.ExitCode = 1;
            run.Stderr = st.message.empty()
                             ? fmt::format("作业 {} 已{}", job, st.state == IPP_JSTATE_CANCELED ? "取消" : "中止")
                             : st.message;
            return run;
        }
        if (ctx.WaitUntil(std::chrono::steady_clock::now() + kPoll)) return run;
    }
}

}  // namespace

// The three spooler functions share one CupsSpooler, which lives as long as any copy of them.
// `server` opens a connection only to prove that CUPS answers, drops it and returns the server's
// name; Submit makes its own.
Backend CupsBackend() {
    auto spooler = std::make_shared<platform::spooler::CupsSpooler>();
    Backend b;
    b.listPrinters = [spooler] { return spooler->List(); };
    b.checkReady = [spooler](std::string_view p) { return spooler->CheckReady(p); };
    b.supportsDuplex = [spooler](std::string_view p) { return spooler->SupportsDuplex(p); };
    b.server = []() -> tellam::Result<std::string> {
        if (!Connect()) return Fail(tellam::Error::WithDetail("无法连接打印服务（CUPS）", LastError()));
        return std::string(cupsServer());
    };
    b.submit = Submit;
    return b;
}

std::shared_ptr<Executor> New(std::shared_ptr<config::Config> cfg) {
    return std::make_shared<Cups>(std::move(cfg), CupsBackend());
}

}  // namespace tellam::infra::printjob
