#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"

namespace tellam::platform::spooler {

// A spooler for tests: printers and failures as the test sets them, every
// job recorded. PrintRaw can be held at its start until the test lets go,
// to stand for a printer that takes its time.
class FakeSpooler final : public Spooler {
public:
    struct Job {
        std::string printer;
        std::string data;
        uint32_t jobId = 0;
    };

    [[nodiscard]] Result<std::vector<Info>> List() override;
    [[nodiscard]] PrintOutcome PrintRaw(std::string_view printer, std::string_view data) override;
    [[nodiscard]] Status CheckReady(std::string_view printer) override;
    [[nodiscard]] Result<bool> SupportsDuplex(std::string_view printer) override;

    void SetPrinters(std::vector<Info> printers);
    void SetListError(std::optional<Error> e);
    // The readiness error of one printer (none: ready).
    void SetNotReady(const std::string& printer, std::optional<Error> e);
    // What every following print answers (none: printed).
    void SetPrintError(std::optional<Error> e);
    // While held, PrintRaw waits at its start (after counting the call).
    void Hold(bool on);

    std::vector<Job> Jobs() const;
    int ReadyChecks() const;
    // Prints started, including those waiting in Hold.
    int PrintCalls() const;
    // Waits until `n` prints have started; false after `timeout`.
    bool WaitForPrintCalls(int n, std::chrono::milliseconds timeout) const;
    // Waits until `n` jobs are recorded; false after `timeout`.
    bool WaitForJobs(std::size_t n, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<Info> printers_;
    std::optional<Error> list_error_;
    std::map<std::string, Error, std::less<>> not_ready_;
    std::optional<Error> print_error_;
    bool held_ = false;
    std::vector<Job> jobs_;
    int ready_checks_ = 0;
    int print_calls_ = 0;
    uint32_t next_job_ = 0;
};

}  // namespace tellam::platform::spooler
