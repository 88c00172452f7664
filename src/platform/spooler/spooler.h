#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// The print spooler as the receipts see it: the installed printers, whether
// one is ready, one raw job sent and briefly waited for, and duplex.
namespace tellam::platform::spooler {

inline const Error ErrUnsupported = Error::New("当前系统不支持小票打印");
// Wrapped by CheckReady and SupportsDuplex as "打印机当前不可用: <reason>".
inline const Error ErrPrinterUnavailable = Error::New("打印机当前不可用");
// A job that failed, or did not finish within the wait; the spooler may
// still print it later (no job is ever cancelled).
inline const Error ErrPrintIncomplete = Error::New("打印未完成");

struct Info {
    std::string Name;
    bool IsDefault = false;
};

// What PrintRaw reports: the spooler's job id (0 when no job was made) and
// whether the job printed.
struct PrintOutcome {
    uint32_t jobId = 0;
    Status status;
};

class Spooler {
public:
    virtual ~Spooler() = default;
    // The printers, each name once, sorted by name bytes.
    [[nodiscard]] virtual Result<std::vector<Info>> List() = 0;
    // Sends `data` as one raw job and waits until it has printed, failed,
    // left the queue, or 3 s have passed (ErrPrintIncomplete).
    [[nodiscard]] virtual PrintOutcome PrintRaw(std::string_view printer, std::string_view data) = 0;
    // Nothing when the printer can print now; otherwise an error wrapping
    // ErrPrinterUnavailable whose text gives the reason.
    [[nodiscard]] virtual Status CheckReady(std::string_view printer) = 0;
    [[nodiscard]] virtual Result<bool> SupportsDuplex(std::string_view printer) = 0;
};

// "打印机当前不可用: <reason>", wrapping ErrPrinterUnavailable.
Error Unavailable(std::string_view reason);

}  // namespace tellam::platform::spooler
