#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "infra/docproc/document.h"
#include "infra/docproc/processor.h"
#include "infra/logger/logger.h"
#include "infra/printjob/printjob.h"
#include "infra/printspec/printspec.h"

// Document printing as one service: a batch of files analysed, one prepared
// as a printable PDF, printed, test pages, and manual duplex (odd pages,
// then, once the user has turned the stack over, the even ones) on printers
// that cannot print both sides.
namespace tellam::infra::printkit {

struct AnalysisItem {
    std::string Path;
    std::string FileName;
    bool Accepted = false;
    printspec::FileType FileType;
    int PageCount = 0;
    printspec::PageSource PageSource;
    int64_t Size = 0;
    std::string Warn;
    std::string Code;
    std::string Reason;
};

struct Analysis {
    std::vector<AnalysisItem> Items;
    int AcceptedCount = 0;
    int IgnoredCount = 0;
};

void to_json(nlohmann::json& j, const AnalysisItem& item);
void to_json(nlohmann::json& j, const Analysis& a);

struct Request {
    // The prepared PDF and its page count (manual duplex needs it).
    std::string FilePath;
    int PageCount = 0;
    printspec::Spec Spec;
};

// A manual duplex job waiting for its even pages.
struct ManualDuplex {
    std::string Token;
    std::string PrinterName;
    int PageCount = 0;
    int64_t Copies = 0;
    base::Clock::TimePoint ExpiresAt;
};

// What Print did: ManualDuplex is set when only the odd pages went out.
struct Result {
    std::optional<printkit::ManualDuplex> ManualDuplex;
};

inline constexpr std::size_t kMaxBatch = 200;
inline constexpr std::size_t kMaxOfficeBatch = 50;
inline constexpr std::chrono::minutes kBatchDeadline{10};
inline constexpr std::chrono::minutes kPendingTTL{30};

// Writes `dest`: `source` with one blank page added (docproc::AppendBlankPage).
using BlankPageFunc = std::function<Status(const base::Context&, const std::filesystem::path& source,
                                           const std::filesystem::path& dest, const printspec::Spec&)>;

class Service {
public:
    struct Options {
        // The clock of the waiting jobs' expiry.
        const base::Clock* clock = &base::SystemClock();
        BlankPageFunc appendBlankPage;
        std::chrono::nanoseconds pendingTTL = kPendingTTL;
    };

    Service(std::shared_ptr<docproc::Processor> docs, std::shared_ptr<printjob::Executor> exec,
            std::shared_ptr<logger::Logger> log, Options opts);

    [[nodiscard]] tellam::Result<Analysis> Analyze(const base::Context& ctx, const std::vector<std::string>& paths);
    [[nodiscard]] tellam::Result<docproc::Info> Prepare(const base::Context& ctx, const std::filesystem::path& source,
                                                        const std::filesystem::path& dest, const printspec::Spec& spec);
    [[nodiscard]] tellam::Result<printkit::Result> Print(const base::Context& ctx, const Request& req);
    [[nodiscard]] Status ContinueManualDuplex(const base::Context& ctx, const std::string& token);
    void CancelManualDuplex(const std::string& token);
    int PendingManualDuplex();
    [[nodiscard]] Status TestPrint(const base::Context& ctx, const printspec::Spec& spec);
    // (supported, path of the printing service, its failure).
    struct ToolState {
        bool Supported = false;
        std::string Path;
        std::optional<tellam::Error> Err;
    };
    ToolState ToolStatus();
    docproc::OfficeStatus OfficeStatus(const base::Context& ctx);
    [[nodiscard]] tellam::Result<int> PruneOfficeCache(base::Clock::TimePoint now, std::chrono::nanoseconds maxAge);

private:
    struct pendingJob {
        std::string filePath;
        printspec::Spec spec;
        std::string printerName;
        int pageCount = 0;
        base::Clock::TimePoint expiresAt;
    };

    tellam::Result<bool> manualDuplexRequired(const printspec::Spec& spec, const std::string& printer);
    std::shared_ptr<std::mutex> printerLock(const std::string& printer);
    tellam::Result<ManualDuplex> remember(pendingJob job, int64_t copies);
    std::optional<pendingJob> takePending(const std::string& token);
    void restorePending(const std::string& token, pendingJob job);
    void pruneExpiredLocked();
    printjob::Job jobOf(const std::string& file, const std::string& printer, const printspec::Spec& spec) const;

    std::shared_ptr<docproc::Processor> docs_;
    std::shared_ptr<printjob::Executor> exec_;
    std::shared_ptr<logger::Logger> log_;
    BlankPageFunc appendBlankPage_;
    std::mutex mu_;
    std::map<std::string, pendingJob> pending_;
    std::map<std::string, std::shared_ptr<std::mutex>> printerLocks_;
    std::chrono::nanoseconds pendingTTL_;
    const base::Clock* now_;
};

// The service over the document processor and the print executor, with the
// system clock and docproc::AppendBlankPage.
std::shared_ptr<Service> New(std::shared_ptr<docproc::Processor> docs, std::shared_ptr<printjob::Executor> exec,
                             std::shared_ptr<logger::Logger> log);

}  // namespace tellam::infra::printkit
