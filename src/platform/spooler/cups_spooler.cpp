/*
 * Talks to the local CUPS configuration's server to list printers, send raw data to a queue, and
 * ask about readiness and two-sided printing. Each CupsSpooler call opens its own Connection,
 * which is closed on return, so no exchange carries over to the next call. PrintRaw goes furthest:
 * it creates a job, streams the data and then polls the job until it ends or the wait runs out.
 * CheckReady fetches the printer's attributes and leaves the verdict to ReadinessReason, which
 * needs no server. CUPS keeps its last error as shared state, so it has to be read before another
 * CUPS call replaces it.
 */
#include "platform/spooler/cups_spooler.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include <fmt/format.h>

namespace tellam::platform::spooler {

namespace {

constexpr const char* kJobTitle = "Tellam Receipt";
constexpr std::size_t kChunk = 4096;
const Error ErrServerOffline = Unavailable("打印服务器离线");

// One connection to the server with every exchange bounded; `timed_out`
// tells a time-out from other failures afterwards.
class Connection {
public:
    explicit Connection(std::chrono::milliseconds bound) {
        // The bound limits the connection attempt here in milliseconds; httpSetTimeout below takes
        // seconds, so 2500 ms becomes 2.5. It applies to each wait on the connection and not to a
        // whole print.
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(bound.count()), nullptr);
        if (http_ != nullptr) {
            httpSetTimeout(http_, static_cast<double>(bound.count()) / 1000.0, &Connection::OnTimeout, this);
        }
    }
    ~Connection() {
        if (http_ != nullptr) httpClose(http_);
    }
    // Not copyable: a copy would close the same handle twice, and the time-out callback holds the
    // address of this object.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return http_; }
    bool TimedOut() const { return timed_out_; }

private:
    static int OnTimeout(http_t*, void* self) {
        // The flag is never reset, so it tells whether any exchange on this connection has timed
        // out, not just the last one.
        static_cast<Connection*>(self)->timed_out_ = true;
        return 0;  // give up the exchange
    }

    http_t* http_ = nullptr;
    bool timed_out_ = false;
};

struct IppDeleter {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

std::string PrinterUri(std::string_view printer) {
    char uri[HTTP_MAX_URI];
    const std::string name(printer);
    // Let CUPS encode the name, so that a space or another special character in it cannot break
    // the URI; a space becomes %20.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.c_str());
    return uri;
}

std::string LastError() {
    const char* s = cupsLastErrorString();
    // Falls back to the status code when there is no text: status 0x0406 gives "IPP 0x0406".
    return s != nullptr && *s != '\0' ? s : fmt::format("IPP 0x{:04x}", static_cast<int>(cupsLastError()));
}

// The C interface would end a name at its first NUL and so address a different printer than the
// caller named.
bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// A keyword without its severity suffix, and whether it makes the printer
// unready: errors and keywords without suffix do, warnings and reports do
// not, except "offline-report", which is how CUPS says the device is gone.
struct Reason {
    std::string keyword;
    bool blocking;
};

// Some cases: "media-jam" and "media-jam-error" both give "media-jam", blocking;
// "media-empty-warning" gives "media-empty", not blocking; "offline-report" gives "offline",
// blocking.
Reason ParseReason(std::string_view raw) {
    // Cut in place: g++ 12 warns falsely about a substring moved into the record.
    Reason r{std::string(raw), true};
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        // The strict comparison leaves a keyword that consists of nothing but a suffix whole, so
        // the result is not an empty keyword.
        if (raw.size() > suffix.size() && raw.ends_with(suffix)) {
            r.keyword.resize(raw.size() - suffix.size());
            r.blocking = suffix == "-error" || r.keyword == "offline";
            break;
        }
    }
    return r;
}

}  // namespace

// Turns the printer's state into one message for the operator, or an empty string when it is
// ready. Several causes may apply at once and the first match below wins, so the order is the
// ranking: with both "offline-report" and "media-empty-error" the answer is the offline message.
std::string ReadinessReason(int state, bool accepting, const std::vector<std::string>& raw) {
    // What a backend reports while it sends a job (the socket backend sets
    // both, without a severity, for every job, and clears them a moment after
    // it is done): a busy queue, not a faulty printer. The next job waits its
    // turn in the queue.
    static constexpr std::string_view kBusy[] = {"connecting-to-device", "cups-waiting-for-job-completed"};
    std::set<std::string, std::less<>> reasons;
    for (const auto& r : raw) {
        auto parsed = ParseReason(r);
        // "none" has no suffix and would otherwise count as an error, although it says that there
        // is nothing to report.
        if (!parsed.blocking || parsed.keyword == "none") continue;
        if (std::find(std::begin(kBusy), std::end(kBusy), parsed.keyword) != std::end(kBusy)) continue;
        reasons.insert(parsed.keyword);
    }
    auto any = [&](std::initializer_list<std::string_view> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return reasons.contains(k); });
    };
    // Comes before the stopped state, so that a queue that is stopped and also offline names the
    // connection and not just the pause.
    if (any({"offline"})) return "打印机脱机（请检查 USB 连接与电源）";
    if (state == IPP_PSTATE_STOPPED || !accepting || any({"paused"})) return "打印队列已暂停";
    if (any({"media-empty"})) return "打印机缺纸";
    if (any({"media-jam"})) return "打印机卡纸";
    if (any({"door-open", "cover-open"})) return "打印机盖未关闭";
    if (any({"toner-empty", "marker-supply-empty"})) return "打印机缺墨";
    if (any({"output-area-full"})) return "出纸口已满";
    // A blocking keyword with no message of its own still makes the printer unready.
    if (!reasons.empty()) return "打印机报错";
    return {};
}

Result<std::vector<Info>> CupsSpooler::List() {
    Connection conn(opts_.exchangeTimeout);
    if (conn.get() == nullptr) return Fail(Error::WithDetail("枚举打印机失败: 打印服务器离线", LastError()));
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(conn.get(), &dests);
    // A count of 0 may mean no printers or a failed request, and only the last error tells them
    // apart. "Not found" is taken as no printers and gives an empty list.
    if (n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        cupsFreeDests(n, dests);
        return Fail(Error::WithDetail(conn.TimedOut() ? "枚举打印机失败: 打印服务器离线" : "枚举打印机失败",
                                      LastError()));
    }
    std::vector<Info> out;
    std::set<std::string, std::less<>> seen;
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        // Instances are saved sets of options for a queue that is listed anyway, so only entries
        // without one are kept.
        if (d.instance != nullptr || d.name == nullptr || *d.name == '\0') continue;
        if (!seen.insert(d.name).second) continue;
        out.push_back({d.name, d.is_default != 0});
    }
    cupsFreeDests(n, dests);
    // Sorted by name, so the default printer is marked by its flag and not by its place in the
    // list.
    std::sort(out.begin(), out.end(), [](const Info& a, const Info& b) { return a.Name < b.Name; });
    return out;
}

// Sends the data as one job and waits for its end. The outcome carries job number 0 while no job
// exists and the real number from then on, so a failure with a number means that the server has
// already created a job.
PrintOutcome CupsSpooler::PrintRaw(std::string_view printer, std::string_view data) {
    if (printer.empty()) return {0, Fail("打印机名称为空")};
    if (data.empty()) return {0, Fail("打印数据为空")};
    if (HasNul(printer)) return {0, Fail("打印机名称含有非法字符")};
    Connection conn(opts_.exchangeTimeout);
    if (conn.get() == nullptr) return {0, Fail(Error::WithDetail("创建打印作业失败: 打印服务器离线", LastError()))};
    const std::string name(printer);
    const int job = cupsCreateJob(conn.get(), name.c_str(), kJobTitle, 0, nullptr);
    if (job <= 0) return {0, Fail(Error::WithDetail("创建打印作业失败", LastError()))};
    const auto id = static_cast<uint32_t>(job);
    // The raw format asks CUPS to pass the bytes on without converting them. The final 1 marks
    // this as the job's last document.
    if (cupsStartDocument(conn.get(), name.c_str(), job, kJobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        return {id, Fail(Error::WithDetail("写入打印数据失败", LastError()))};
    }
    for (std::size_t off = 0; off < data.size(); off += kChunk) {
        // The last piece may be shorter: 10000 bytes go out as 4096, 4096 and 1808.
        const std::size_t len = std::min(kChunk, data.size() - off);
        if (cupsWriteRequestData(conn.get(), data.data() + off, len) != HTTP_STATUS_CONTINUE) {
            // Ends the request so that the connection is not left mid-body.
            (void)cupsFinishDocument(conn.get(), name.c_str());
            return {id, Fail(Error::WithDetail("写入打印数据失败", LastError()))};
        }
    }
    // Writing only streams the body; the server's verdict on the document arrives here, so this
    // status must be checked even when each write succeeded.
    if (cupsFinishDocument(conn.get(), name.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return {id, Fail(Error::WithDetail("结束打印作业失败", LastError()))};
    }

    // The wait starts after the data has been sent. The state is asked at least once, even with a
    // wait of zero, and the check comes before the sleep, so the total may exceed the wait by a
    // poll interval and an exchange.
    const auto deadline = std::chrono::steady_clock::now() + opts_.jobWait;
    for (;;) {
        Ipp req(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).c_str());
        ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
        // cupsDoRequest frees the request itself, hence release(); keeping ownership would free it
        // twice. The response is ours and goes with each round.
        Ipp resp(cupsDoRequest(conn.get(), req.release(), "/"));
        const ipp_status_t st = cupsLastError();
        if (st == IPP_STATUS_ERROR_NOT_FOUND) return {id, Ok()};  // the job has left the queue
        if (resp == nullptr || st > IPP_STATUS_OK_EVENTS_COMPLETE) {
            return {id, Fail(Error::WithDetail("查询打印作业失败", LastError()))};
        }
        ipp_attribute_t* a = ippFindAttribute(resp.get(), "job-state", IPP_TAG_ENUM);
        // A response without the state gives 0, which matches no final state, so polling goes on
        // until the deadline.
        const int state = a != nullptr ? ippGetInteger(a, 0) : 0;
        // The status bits the spooler's callers know: deleted, error, offline.
        const unsigned bits = state == IPP_JSTATE_CANCELED  ? 0x100
                              : state == IPP_JSTATE_ABORTED ? 0x2
                              : state == IPP_JSTATE_STOPPED ? 0x20
                                                            : 0;
        // Only canceled, aborted and stopped jobs set bits. An aborted job, for example, fails
        // with a text ending in 0x2, while a pending, held or processing one gives 0 and is polled
        // again.
        if (bits != 0) {
            return {id, Fail(Error::WithCause(fmt::format("{}: 作业状态 0x{:x}", ErrPrintIncomplete.Text(), bits),
                                              ErrPrintIncomplete))};
        }
        if (state == IPP_JSTATE_COMPLETED) return {id, Ok()};
        // Giving up does not cancel the job: it stays with the server and may still print, so
        // sending it again can print it twice.
        if (std::chrono::steady_clock::now() >= deadline) return {id, Fail(ErrPrintIncomplete)};
        std::this_thread::sleep_for(opts_.jobPoll);
    }
}

Status CupsSpooler::CheckReady(std::string_view printer) {
    if (printer.empty()) return Fail(Unavailable("未选择打印机"));
    if (HasNul(printer)) return Fail("打印机名称含有非法字符");
    Connection conn(opts_.exchangeTimeout);
    if (conn.get() == nullptr) return Fail(ErrServerOffline);
    Ipp req(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).c_str());
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"};
    // The count of 3 must match the entries of kWanted.
    ippAddStrings(req.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
    Ipp resp(cupsDoRequest(conn.get(), req.release(), "/"));
    const ipp_status_t st = cupsLastError();
    // The time-out is tested first, so that a slow server is reported as offline and not as a
    // missing printer or a bad driver.
    if (conn.TimedOut() || (resp == nullptr && st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)) {
        return Fail(ErrServerOffline);
    }
    if (resp == nullptr || st > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return Fail(Unavailable(fmt::format("打印机不存在或驱动异常（{}）", LastError())));
    }
    // Attributes missing from the answer keep these favourable defaults: idle, accepting and
    // without reasons. Only what the server reports can make the printer unready.
    int state = IPP_PSTATE_IDLE;
    if (auto* a = ippFindAttribute(resp.get(), "printer-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
    bool accepting = true;
    if (auto* a = ippFindAttribute(resp.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        accepting = ippGetBoolean(a, 0) != 0;
    }
    std::vector<std::string> reasons;
    if (auto* a = ippFindAttribute(resp.get(), "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (const char* s = ippGetString(a, i, nullptr)) reasons.emplace_back(s);
        }
    }
    if (auto reason = ReadinessReason(state, accepting, reasons); !reason.empty()) return Fail(Unavailable(reason));
    return Ok();
}

Result<bool> CupsSpooler::SupportsDuplex(std::string_view printer) {
    if (printer.empty()) return Fail(Unavailable("未选择打印机"));
    if (HasNul(printer)) return Fail("打印机名称含有非法字符");
    // Prepared up front because each failure from here on carries it, with the printer's name in
    // it.
    const std::string failed = fmt::format("读取打印机「{}」的双面能力失败", printer);
    Connection conn(opts_.exchangeTimeout);
    if (conn.get() == nullptr) return Fail(Error::Wrap(failed, ErrServerOffline));
    Ipp req(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).c_str());
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "sides-supported");
    Ipp resp(cupsDoRequest(conn.get(), req.release(), "/"));
    if (conn.TimedOut()) return Fail(Error::Wrap(failed, ErrServerOffline));
    if (resp == nullptr || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return Fail(Error::WithDetail(failed, LastError()));
    }
    if (auto* a = ippFindAttribute(resp.get(), "sides-supported", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const char* s = ippGetString(a, i, nullptr);
            // Matches by prefix, so "two-sided-long-edge" and "two-sided-short-edge" both count,
            // while "one-sided" does not.
            if (s != nullptr && std::string_view(s).starts_with("two-sided")) return true;
        }
    }
    // Also the answer when the printer does not report the attribute: unknown is treated as
    // one-sided, not as an error.
    return false;
}

}  // namespace tellam::platform::spooler
