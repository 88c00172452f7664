#pragma once

#include <chrono>

#include "platform/spooler/spooler.h"

namespace tellam::platform::spooler {

struct CupsOptions {
    // The bound of every exchange with the server (connect and each IPP
    // request): a hung cupsd must not hold a checkout's answer.
    std::chrono::milliseconds exchangeTimeout{2000};
    // How long PrintRaw waits for its job, and how often it asks.
    std::chrono::milliseconds jobWait{3000};
    std::chrono::milliseconds jobPoll{100};
};

// The spooler over CUPS (libcups2), reached at cupsServer() so that
// CUPS_SERVER and client.conf apply. Every call opens its own connection.
// Receipt printers are raw queues: the bytes go to the device unchanged.
class CupsSpooler final : public Spooler {
public:
    explicit CupsSpooler(CupsOptions opts = {}) : opts_(opts) {}

    [[nodiscard]] Result<std::vector<Info>> List() override;
    [[nodiscard]] PrintOutcome PrintRaw(std::string_view printer, std::string_view data) override;
    [[nodiscard]] Status CheckReady(std::string_view printer) override;
    [[nodiscard]] Result<bool> SupportsDuplex(std::string_view printer) override;

private:
    CupsOptions opts_;
};

// The reason text CheckReady gives for a printer's state, or empty when the
// printer is ready: `state` is printer-state (3 idle, 4 processing, 5
// stopped), `reasons` the printer-state-reasons keywords as CUPS sends them.
std::string ReadinessReason(int state, bool accepting, const std::vector<std::string>& reasons);

}  // namespace tellam::platform::spooler
