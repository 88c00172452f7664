// Office conversion through the pagewell client and the office PDF cache:
// a 10-page ".docx" and a three-sheet ".xlsx" made here, each converted
// first with a fresh LibreOffice profile, then found in the cache. Each
// result carries its worst time beside its goal (counters worst_s/goal_s and
// worst_ms/goal_ms): at most 10 s for a first conversion and 50 ms for a hit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "base/context.h"
#include "infra/config/config.h"
#include "infra/docproc/processor.h"
#include "infra/pagewell/client.h"
#include "testing/office_documents.h"
#include "testing/temp_dir.h"

namespace {

using namespace tellam;
namespace fs = std::filesystem;

constexpr double kGoalFirstSeconds = 10.0;
constexpr double kGoalHitMs = 50.0;

struct Setup {
    tellam::testing::TempDir dir;
    std::shared_ptr<infra::config::Config> cfg;
    fs::path docx;
    fs::path xlsx;

    Setup() {
        cfg = *infra::config::Config::Open(dir.path() / "config.yaml");
        cfg->Set(infra::config::keys::PrintJobPagewellPath, std::string(TELLAM_PAGEWELL));
        docx = dir.path() / "ten-pages.docx";
        tellam::testing::WriteDocx(docx, 10);
        xlsx = dir.path() / "three-sheets.xlsx";
        tellam::testing::WriteXlsx(xlsx, 3);
    }
    // A processor over a cache folder of its own: the first conversion of
    // every document in it is a real one.
    std::shared_ptr<infra::docproc::PDFProcessor> Processor(const std::string& cacheName) {
        using namespace infra::docproc;
        return New(0, 0, 0, {WithConverter(infra::pagewell::NewClient(cfg)), WithOfficeCacheDir(dir.path() / cacheName)});
    }
};

Setup& TheSetup() {
    static Setup s;
    return s;
}

const fs::path& Document(int which) { return which == 0 ? TheSetup().docx : TheSetup().xlsx; }

void BM_FirstConversion(benchmark::State& state) {
    const fs::path& doc = Document(static_cast<int>(state.range(0)));
    const std::string digest = tellam::testing::Sha256OfFile(doc);
    int n = 0;
    double worst = 0;
    for (auto _ : state) {
        auto p = TheSetup().Processor("first-" + std::to_string(state.range(0)) + "-" + std::to_string(n++));
        const auto start = std::chrono::steady_clock::now();
        auto r = p->ensureOfficePDF(base::Context::Background(), doc, digest);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!r) state.SkipWithError(r.error().LogText().c_str());
    }
    state.counters["worst_s"] = worst;
    state.counters["goal_s"] = kGoalFirstSeconds;
}
BENCHMARK(BM_FirstConversion)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CacheHit(benchmark::State& state) {
    const fs::path& doc = Document(static_cast<int>(state.range(0)));
    const std::string digest = tellam::testing::Sha256OfFile(doc);
    auto p = TheSetup().Processor("hits-" + std::to_string(state.range(0)));
    if (auto warm = p->ensureOfficePDF(base::Context::Background(), doc, digest); !warm) {
        state.SkipWithError(warm.error().LogText().c_str());
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto r = p->ensureOfficePDF(base::Context::Background(), doc, digest);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(r);
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = kGoalHitMs;
}
BENCHMARK(BM_CacheHit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
