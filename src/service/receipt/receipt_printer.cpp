/*
 * Takes a finished sale's receipt from the settings check to the printer. The layout and the
 * readiness test run on the caller's thread; a ready printer gets the job through a bounded queue
 * and one worker, while any other job is held under a token until ResolveOffline sends or drops
 * it. pending_mu_ guards the held and expired receipts and Queue::mu the waiting jobs. The two
 * locks are never held together, and events are raised with neither held.
 */
#include "service/receipt/receipt_printer.h"

#include <algorithm>
#include <condition_variable>

#include "base/text.h"
#include "infra/crashlog/crashlog.h"
#include "infra/config/keys.h"
#include "service/receipt/receipt_layouts.h"

namespace tellam::service {

namespace keys = infra::config::keys;
namespace spooler = platform::spooler;

constexpr const char* kQueueFull = "打印队列已满，本次小票未打印";
constexpr const char* kExpired = "小票已过期，未打印";

std::string receiptFailureHint(const Error& e) {
    if (e.Is(spooler::ErrUnsupported)) return spooler::ErrUnsupported.Text();
    if (e.Is(spooler::ErrPrinterUnavailable)) {
        const std::string prefix = spooler::ErrPrinterUnavailable.Text() + ": ";
        const std::string& text = e.Text();
        // Strips the general text when a reason follows it, so "X: reason" is shown as "reason".
        // The bare error has no such prefix and is shown whole.
        return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
    }
    if (e.Is(spooler::ErrPrintIncomplete)) {
        return "打印机未响应，本次小票可能仍在打印队列中；请检查 USB 连接与电源后到打印机队列确认";
    }
    return "请检查打印机电源、USB 连接、驱动状态与纸张";
}

namespace {

// Shared by the callers' threads and the worker, which may outlive the
// printer by the receipt it is printing.
void emitFailure(const ReceiptPrinter::EventSink& events, ReceiptPrintFailed failed) {
    if (events) events(kReceiptPrintFailed, nlohmann::json(failed));
}

}  // namespace

// Owned jointly by the printer and its worker, so it stays valid whichever goes first. Both jobs
// and stopping are read and written under mu.
struct ReceiptPrinter::Queue {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<Job> jobs;
    bool stopping = false;
};

// No thread starts here; the first enqueue does that. The clock is kept by reference and must
// outlive the printer. The log and the spooler are used without a null check, whereas config, the
// store source, the operator source and the event sink may be empty.
ReceiptPrinter::ReceiptPrinter(std::shared_ptr<infra::config::Config> config,
                               std::shared_ptr<infra::logger::Logger> log, StoreSource store, OperatorSource op,
                               TimesCardSource cards, std::shared_ptr<spooler::Spooler> spooler,
                               EventSink events, const base::Clock& clock, Options opts)
    : config_(std::move(config)),
      log_(std::move(log)),
      store_(std::move(store)),
      op_(std::move(op)),
      cards_(std::move(cards)),
      spooler_(std::move(spooler)),
      events_(std::move(events)),
      clock_(clock),
      opts_(opts),
      queue_(std::make_shared<Queue>()) {}

ReceiptPrinter::~ReceiptPrinter() {
    // The program keeps its printer to the end; this lets a test's worker go.
    std::lock_guard lock(queue_->mu);
    // Set under the lock so that the worker cannot test the flag, miss the notification and then
    // sleep on. Nothing waits for the worker, and jobs still queued are dropped.
    queue_->stopping = true;
    queue_->cv.notify_all();
}

std::optional<ReceiptPrinter::Gate> ReceiptPrinter::gate(std::string_view kind_key) const {
    if (!config_ || !config_->Get(keys::PrintEnabled)) return std::nullopt;
    // Trimmed first, so a name made only of blanks counts as no printer chosen.
    std::string printer = base::TrimSpace(config_->Get(keys::PrintPrinter));
    if (printer.empty() || !config_->GetBool(kind_key)) return std::nullopt;
    return Gate{std::move(printer), infra::printer::PaperWidth{config_->Get(keys::PrintPaperWidth)}.Normalized()};
}

std::optional<model::Store> ReceiptPrinter::store() const {
    if (!store_) return std::nullopt;
    auto s = store_();
    if (!s) {
        log_->Warn("小票打印：读取门店信息失败，抬头留空", {{"error", s.error()}});
        return std::nullopt;
    }
    return std::move(*s);
}

void ReceiptPrinter::PrintRecharge(const model::Recharge& recharge, std::string_view nickname,
                                   std::string_view phone, const std::vector<model::GiftGrant>& grants) {
    auto g = gate(keys::PrintOnRecharge.path);
    if (!g) return;
    auto bytes = buildRechargeReceipt(recharge, nickname, phone, store(), sessionOperator(), g->width, grants);
    submit(ReceiptTarget(ReceiptTarget::kRecharge), recharge.ID, g->printer, std::move(bytes));
}

void ReceiptPrinter::submit(ReceiptTarget target, uint64_t ref, std::string printer, std::string bytes) {
    Job job{std::move(target), ref, std::move(printer), std::move(bytes), false};
    if (auto ready = spooler_->CheckReady(job.printer); !ready) return holdOffline(ready.error(), std::move(job));
    enqueue(std::move(job));
}

// The caller must hold pending_mu_. A receipt held at 12:00:00 for 120 s is already expired at
// 12:02:00 exactly. The whole map is searched because its keys are strings, "10" before "9", and
// so not in order of time.
void ReceiptPrinter::ExpireHeld(std::chrono::system_clock::time_point now) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.expires > now) {
            ++it;
            continue;
        }
        // Only what a late answer needs is kept; the receipt's bytes go.
        expired_.push_back({it->first, it->second.job.target, it->second.job.printer, it->second.job.ref});
        while (expired_.size() > opts_.expiredMemory) expired_.pop_front();
        it = pending_.erase(it);
    }
}

void ReceiptPrinter::holdOffline(const Error& why, Job job) {
    const std::string token = std::to_string(next_token_.fetch_add(1) + 1);
    // Copied now because the job is moved into pending_ before the log line and the event need
    // these values.
    const ReceiptTarget target = job.target;
    const std::string printer = job.printer;
    const uint64_t ref = job.ref;
    {
        std::lock_guard lock(pending_mu_);
        const auto now = clock_.Now();
        // Holds expire when their time has come and someone next looks, on
        // the injected clock: no timer thread per receipt.
        ExpireHeld(now);
        pending_.insert_or_assign(token, Held{std::move(job), now + opts_.hold});
    }
    log_->Info("小票打印：打印机未就绪，等待用户选择", {{"target", target.str()}, {"ref", ref}, {"error", why}});
    // Raised after the receipt is stored and the lock released, so a sink that answers at once
    // finds the token and does not deadlock.
    if (events_) {
        events_(kReceiptPrintOffline,
                nlohmann::json(ReceiptPrintOffline{token, target, ref, printer, receiptFailureHint(why)}));
    }
}

void ReceiptPrinter::ResolveOffline(const std::string& token, bool send) {
    std::optional<Job> job;
    std::optional<Expired> late;
    {
        std::lock_guard lock(pending_mu_);
        ExpireHeld(clock_.Now());
        if (auto it = pending_.find(token); it != pending_.end()) {
            // Taken out and erased under one lock, so a second answer to the same token finds
            // nothing and the receipt is not queued twice.
            job = std::move(it->second.job);
            pending_.erase(it);
        } else {
            auto e = std::find_if(expired_.begin(), expired_.end(), [&](const Expired& x) { return x.token == token; });
            if (e != expired_.end()) {
                late = *e;
                expired_.erase(e);
            }
        }
    }
    if (late) {
        if (send) emitFailure(events_, {late->target, late->ref, late->printer, kExpired, 0});
        return;
    }
    if (!job) return;
    if (!send) {
        log_->Info("小票打印：用户选择不打印", {{"target", job->target.str()}, {"ref", job->ref}});
        return;
    }
    // Goes straight to the queue, past the readiness test in submit, which could otherwise hold
    // the receipt and ask again.
    job->quiet = true;
    enqueue(std::move(*job));
}

void ReceiptPrinter::enqueue(Job job) {
    std::call_once(start_once_, [this] {
        // The worker captures copies of the shared pointers and the sink, not this, since the
        // printer may be gone while it runs.
        infra::crashlog::Go(log_, "receipt-print-worker",
                            [q = queue_, sp = spooler_, log = log_, events = events_] {
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(q->mu);
                    q->cv.wait(lock, [&] { return q->stopping || !q->jobs.empty(); });
                    // Tested before the jobs, so stopping wins over receipts that still wait.
                    if (q->stopping) return;
                    job = std::move(q->jobs.front());
                    q->jobs.pop_front();
                }
                infra::crashlog::Guard(log, "receipt-print", [&] {
                    auto out = sp->PrintRaw(job.printer, job.payload);
                    if (out.status) return;
                    log->Warn("小票打印失败", {{"target", job.target.str()},
                                              {"ref", job.ref},
                                              {"printer", job.printer},
                                              {"jobId", out.jobId},
                                              {"error", out.status.error()}});
                    if (job.quiet) return;
                    emitFailure(events, {job.target, job.ref, job.printer,
                                               receiptFailureHint(out.status.error()), out.jobId});
                });
            }
        });
    });
    {
        std::lock_guard lock(queue_->mu);
        // Counts waiting jobs only, not the one being printed. The job is moved only when there is
        // room, so the lines after this block can still read it.
        if (queue_->jobs.size() < opts_.queueCapacity) {
            queue_->jobs.push_back(std::move(job));
            queue_->cv.notify_one();
            return;
        }
    }
    log_->Warn("小票打印队列已满，丢弃本次打印", {{"target", job.target.str()}, {"ref", job.ref}});
    // Also for a quiet re-send: the operator chose "send" and waits for it.
    emitFailure(events_, {job.target, job.ref, job.printer, kQueueFull, 0});
}

}  // namespace tellam::service
