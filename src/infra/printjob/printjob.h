#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/context.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/printspec/printspec.h"
#include "platform/spooler/spooler.h"

// The PDF print executor: prints a PDF file as one IPP job through CUPS,
// with the paper, sides, colour, orientation and scaling of the print
// specification, and reports the outcome with a code the print service
// shows. The print service decides the pages of each pass and holds the
// per-printer lock; the executor holds no mutable state.
namespace tellam::infra::printjob {

using printspec::ErrorCode;

// One print job. PageList names the pages to print in printing order
// (entries below 1 are dropped); empty prints all. A Timeout of zero or less
// takes the configured one.
struct Job {
    std::string FilePath;
    std::string PrinterName;
    int64_t Copies = 1;
    bool Duplex = false;
    printspec::ColorMode ColorMode;
    printspec::PaperSize PaperSize;
    double PaperWidthMM = 0;
    double PaperHeightMM = 0;
    std::string PaperFormName;
    printspec::Orientation Orientation;
    printspec::ScaleMode ScaleMode;
    std::vector<int> PageList;
    std::chrono::nanoseconds Timeout{0};
};

// What one run reported. ExitCode is 0 when the job completed, 1 when CUPS
// ended it without printing, -1 when it was refused or never made.
struct Result {
    int ExitCode = -1;
    std::string Stdout;
    std::string Stderr;
    std::chrono::nanoseconds Duration{0};
};

// A failure of the executor. It travels as the payload of a tellam::Error
// (`err.As<Error>()`) whose text is built as ToError says.
struct Error {
    ErrorCode Code;
    std::string Message;
    std::optional<tellam::Error> Err;

    // With a cause: the cause's text when Message is empty, Message alone
    // when the cause's text holds it already, else "Message: cause".
    // Without one: Message.
    tellam::Error ToError() const;
};

// The payload's JSON form: {"code", "message"}.
void to_json(nlohmann::json& j, const Error& e);

// The run's result and, when the job did not print, its failure.
struct Outcome {
    printjob::Result Run;
    Status Err;
};

class Executor {
public:
    virtual ~Executor() = default;
    [[nodiscard]] virtual Outcome Print(const base::Context& ctx, const Job& job) = 0;
    // Nothing when the printer can take a job now; else "printer_offline".
    [[nodiscard]] virtual Status Ready(const base::Context& ctx, std::string_view printer) = 0;
    // The printer's name as the system lists it (empty: the default printer).
    [[nodiscard]] virtual tellam::Result<std::string> ResolvePrinter(std::string_view name) = 0;
    // Where the printing service answers; "sumatra_missing" when it does not.
    [[nodiscard]] virtual tellam::Result<std::string> SumatraPath() = 0;
    virtual bool Supported() = 0;
    [[nodiscard]] virtual tellam::Result<bool> SupportsDuplex(std::string_view printer) = 0;
};

// What the executor asks of the system's printing: the printer list,
// readiness and duplex (the spooler), whether the print service answers,
// and the submission of one PDF job with its IPP options.
struct Backend {
    std::function<tellam::Result<std::vector<platform::spooler::Info>>()> listPrinters;
    std::function<Status(std::string_view)> checkReady;
    // May be empty: no duplex query, so no refusal either.
    std::function<tellam::Result<bool>(std::string_view)> supportsDuplex;
    // The server's address when it answers, or the failure to reach it.
    std::function<tellam::Result<std::string>()> server;
    // Sends `pdf` to `printer` with `options` and waits until the job has
    // completed, failed, or `ctx` ends. Gives the run's result; a failure
    // to submit sets ExitCode -1 and Stderr.
    std::function<printjob::Result(const base::Context& ctx, const std::string& printer,
                                   const std::filesystem::path& pdf,
                                   const std::vector<std::pair<std::string, std::string>>& options)>
        submit;
};

// The IPP job options of a job, in this order: copies, sides,
// print-color-mode, media, orientation-requested, print-scaling. Landscape
// is said by orientation-requested alone, the media always in portrait form.
std::vector<std::pair<std::string, std::string>> BuildOptions(const Job& job);

// The executor over CUPS. `cfg` may be null.
class Cups final : public Executor {
public:
    Cups(std::shared_ptr<config::Config> cfg, Backend backend);

    [[nodiscard]] Outcome Print(const base::Context& ctx, const Job& job) override;
    [[nodiscard]] Status Ready(const base::Context& ctx, std::string_view printer) override;
    [[nodiscard]] tellam::Result<std::string> ResolvePrinter(std::string_view name) override;
    [[nodiscard]] tellam::Result<std::string> SumatraPath() override;
    bool Supported() override { return true; }
    [[nodiscard]] tellam::Result<bool> SupportsDuplex(std::string_view printer) override;

    std::chrono::nanoseconds DefaultTimeout() const { return defaultTimeout_; }

private:
    std::chrono::nanoseconds timeout(const Job& job) const;
    std::optional<tellam::Error> duplexUnsupported(const Job& job);

    std::shared_ptr<config::Config> cfg_;
    std::chrono::nanoseconds defaultTimeout_;
    Backend backend_;
};

// The executor wired to the CUPS spooler and a CUPS job submitter.
std::shared_ptr<Executor> New(std::shared_ptr<config::Config> cfg);

// The backend that reaches CUPS at cupsServer().
Backend CupsBackend();

// The failure message of a run: the last line of its error output (else of
// its standard output), at most 160 bytes, after "打印失败："; else the
// failure's text; else "打印失败（退出码 %d）".
std::string printableError(const printjob::Result& run, const std::optional<tellam::Error>& failure);

}  // namespace tellam::infra::printjob
