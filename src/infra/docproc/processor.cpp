/*
 * Builds a PDFProcessor from limits plus a list of options and reports whether office conversion
 * works. Each With function returns a closure that writes one private field, and New runs these
 * closures on a fresh object once limits and the time-out are set. OfficeStatus then queries the
 * converter an option may have supplied.
 */
#include "infra/docproc/processor.h"

#include <utility>

namespace tellam::infra::docproc {
namespace {

constexpr std::chrono::nanoseconds kDefaultOfficeTimeout = std::chrono::seconds(60);

}  // namespace

Option WithConverter(std::shared_ptr<Converter> converter) {
    return [c = std::move(converter)](PDFProcessor& p) { p.converter_ = c; };
}

Option WithOfficeCacheDir(std::filesystem::path dir) {
    return [d = std::move(dir)](PDFProcessor& p) { p.officeCacheDir_ = d; };
}

Option WithOfficeTimeout(std::chrono::nanoseconds timeout) {
    return [timeout](PDFProcessor& p) { p.officeTimeout_ = timeout; };
}

Option WithOfficeEnginePreference(std::string preference) {
    return [pref = std::move(preference)](PDFProcessor& p) { p.officePreference_ = pref; };
}

Option WithClock(const base::Clock& clock) {
    // Only the address is kept, so the clock must outlive the processor.
    return [&clock](PDFProcessor& p) { p.clock_ = &clock; };
}

std::shared_ptr<PDFProcessor> New(int maxFileSizeMB, int maxPages, int64_t maxPixels,
                                  const std::vector<Option>& options) {
    // The constructor is private and New is a friend; std::make_shared could not reach it.
    std::shared_ptr<PDFProcessor> p(new PDFProcessor());
    const Limits defaults;
    p->limits_.MaxFileSizeMB = maxFileSizeMB < 1 ? defaults.MaxFileSizeMB : maxFileSizeMB;
    p->limits_.MaxPages = maxPages < 1 ? defaults.MaxPages : maxPages;
    p->limits_.maxPixels = maxPixels < 1 ? defaults.maxPixels : maxPixels;
    p->officeTimeout_ = kDefaultOfficeTimeout;
    for (const Option& o : options) {
        // An empty std::function would throw when called, so it is skipped. If two options set the
        // same field, the later one wins.
        if (o) o(*p);
    }
    return p;
}

std::chrono::nanoseconds PDFProcessor::EffectiveOfficeTimeout() const {
    // WithOfficeTimeout stores its value unchecked, so zero or negative durations are replaced
    // here, at the point of reading.
    return officeTimeout_ <= std::chrono::nanoseconds::zero() ? kDefaultOfficeTimeout : officeTimeout_;
}

docproc::OfficeStatus PDFProcessor::OfficeStatus(const base::Context& ctx) {
    docproc::OfficeStatus st;
    if (!converter_) {
        st.Error = "未启用 Word/Excel 转换";
        return st;
    }
    // Starts true; either failing step below clears it, and a later success does not restore it.
    st.OK = true;
    if (auto exe = converter_->Executable()) {
        st.Executable = exe->string();
    } else {
        st.Error = exe.error().Text();
        st.OK = false;
    }
    // The probe runs even without a program path: its own failure text is
    // the more telling one and replaces the earlier text.
    if (auto probes = converter_->Probe(ctx, ProbeMode::Quick)) {
        st.Engines = std::move(*probes);
    } else {
        st.Error = probes.error().Text();
        st.OK = false;
    }
    return st;
}

}  // namespace tellam::infra::docproc
