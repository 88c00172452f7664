/*
 * Answers the Spooler calls from settings a test makes and records what was asked. One mutex
 * guards the settings, counters and jobs, and one condition variable wakes both held prints and
 * the waiting test. A print is counted first, waits while held, then fails or is recorded.
 */
#include "platform/spooler/fake_spooler.h"

namespace tellam::platform::spooler {

Result<std::vector<Info>> FakeSpooler::List() {
    std::lock_guard lock(mu_);
    if (list_error_) return Fail(*list_error_);
    return printers_;
}

// The first notify lets WaitForPrintCalls see a print that is about to block, and the wait
// releases mu_ so that Hold can run. The error is read after the wait, so one set during the hold
// applies. A failed print uses up an id but records no job: a failure then a success give ids 1
// and 2, and one job with id 2.
PrintOutcome FakeSpooler::PrintRaw(std::string_view printer, std::string_view data) {
    std::unique_lock lock(mu_);
    ++print_calls_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_; });
    const uint32_t id = ++next_job_;
    if (print_error_) return {id, Fail(*print_error_)};
    jobs_.push_back({std::string(printer), std::string(data), id});
    cv_.notify_all();
    return {id, Ok()};
}

Status FakeSpooler::CheckReady(std::string_view printer) {
    std::lock_guard lock(mu_);
    ++ready_checks_;
    if (printer.empty()) return Fail(Unavailable("未选择打印机"));
    if (auto it = not_ready_.find(printer); it != not_ready_.end()) return Fail(it->second);
    return Ok();
}

// Takes no lock because it reads no shared state.
Result<bool> FakeSpooler::SupportsDuplex(std::string_view printer) {
    if (printer.empty()) return Fail(Unavailable("未选择打印机"));
    return false;
}

void FakeSpooler::SetPrinters(std::vector<Info> printers) {
    std::lock_guard lock(mu_);
    printers_ = std::move(printers);
}

void FakeSpooler::SetListError(std::optional<Error> e) {
    std::lock_guard lock(mu_);
    list_error_ = std::move(e);
}

void FakeSpooler::SetNotReady(const std::string& printer, std::optional<Error> e) {
    std::lock_guard lock(mu_);
    if (e) {
        not_ready_.insert_or_assign(printer, *e);
    } else {
        not_ready_.erase(printer);
    }
}

void FakeSpooler::SetPrintError(std::optional<Error> e) {
    std::lock_guard lock(mu_);
    print_error_ = std::move(e);
}

// Wakes all waiters, as several prints may be held at once.
void FakeSpooler::Hold(bool on) {
    std::lock_guard lock(mu_);
    held_ = on;
    cv_.notify_all();
}

std::vector<FakeSpooler::Job> FakeSpooler::Jobs() const {
    std::lock_guard lock(mu_);
    return jobs_;
}

int FakeSpooler::ReadyChecks() const {
    std::lock_guard lock(mu_);
    return ready_checks_;
}

int FakeSpooler::PrintCalls() const {
    std::lock_guard lock(mu_);
    return print_calls_;
}

// Returns at once when the count is already reached, since the condition is tested before waiting.
bool FakeSpooler::WaitForPrintCalls(int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return print_calls_ >= n; });
}

bool FakeSpooler::WaitForJobs(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return jobs_.size() >= n; });
}

}  // namespace tellam::platform::spooler
