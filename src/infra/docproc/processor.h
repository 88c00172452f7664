#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "infra/docproc/converter.h"
#include "infra/docproc/errors.h"

namespace tellam::infra::docproc {

// The limits a file to print is checked against.
struct Limits {
    int MaxFileSizeMB = 200;
    int MaxPages = 5000;
    int64_t maxPixels = 60'000'000;
};

// Whether Word and Excel documents can be converted here, as the print
// service shows it.
struct OfficeStatus {
    bool OK = false;
    std::string Executable;
    std::string Error;
    std::vector<EngineStatus> Engines;
};

class PDFProcessor;
// A setting applied by New after the limits, in the order given.
using Option = std::function<void(PDFProcessor&)>;

Option WithConverter(std::shared_ptr<Converter> converter);
// The root of the office PDF cache; empty means no cache.
Option WithOfficeCacheDir(std::filesystem::path dir);
// The time-out of one conversion; zero or less means 60 seconds.
Option WithOfficeTimeout(std::chrono::nanoseconds timeout);
// "ms-office", "wps", or anything else for no preference.
Option WithOfficeEnginePreference(std::string preference);
// Where "now" comes from (the time stamp of a cache record).
Option WithClock(const base::Clock& clock);

// A processor with the given limits (each below 1 takes its default).
std::shared_ptr<PDFProcessor> New(int maxFileSizeMB, int maxPages, int64_t maxPixels,
                                  const std::vector<Option>& options = {});

// The converted PDF of an office document and what the conversion (or the
// cache entry) says of its engine.
struct OfficePDF {
    std::filesystem::path Path;
    ConversionResult Conversion;
};

// A cache entry found by its digest name.
struct OfficeCacheHit {
    std::filesystem::path Path;
    std::string Engine;
    std::string EngineVersion;
};

// Decides whether a file can be printed and turns it into one printable PDF.
// Safe to call from several threads; office conversions run one at a time
// under the office lock.
class PDFProcessor {
public:
    // Whether office documents can be converted, and with which engines.
    docproc::OfficeStatus OfficeStatus(const base::Context& ctx);

    // Removes cache entries older than `maxAge` at `now` (and staging folders
    // of interrupted conversions older than a day); the number removed.
    [[nodiscard]] Result<int> PruneOfficeCache(base::Clock::TimePoint now, std::chrono::nanoseconds maxAge);

    // The office PDF of `source` (whose SHA-256 is `digest`), from the cache
    // or converted into it. Holds the office lock from lookup to store.
    [[nodiscard]] Result<OfficePDF> ensureOfficePDF(const base::Context& ctx, const std::filesystem::path& source,
                                                    const std::string& digest);
    // The cached PDF of `digest` that the engine preference accepts.
    std::optional<OfficeCacheHit> lookupOfficeCache(const std::string& digest) const;

    const Limits& limits() const { return limits_; }

private:
    friend std::shared_ptr<PDFProcessor> New(int, int, int64_t, const std::vector<Option>&);
    friend Option WithConverter(std::shared_ptr<Converter>);
    friend Option WithOfficeCacheDir(std::filesystem::path);
    friend Option WithOfficeTimeout(std::chrono::nanoseconds);
    friend Option WithOfficeEnginePreference(std::string);
    friend Option WithClock(const base::Clock&);

    PDFProcessor() = default;
    std::chrono::nanoseconds EffectiveOfficeTimeout() const;

    Limits limits_;
    std::shared_ptr<Converter> converter_;
    std::filesystem::path officeCacheDir_;
    std::chrono::nanoseconds officeTimeout_ = std::chrono::seconds(60);
    std::string officePreference_;
    // The office lock: one conversion at a time, and a document converted
    // once however many ask for it at the same moment.
    std::mutex officeMu_;
    const base::Clock* clock_ = &base::SystemClock();
};

}  // namespace tellam::infra::docproc
