// Document printing: Inspect and Prepare of a 500-page PDF and of a
// 24-megapixel JPEG, and the page split of the first and second pass of a
// 200-page manual duplex job (the PDFs of the odd pages, then of the even
// ones in descending order, as the print executor makes them). The files
// are made by the bench. At the end each case's median time and its peak
// memory above the start are printed beside the goals: at most 1 s, 2 s and
// 1 s, and at most 256 MiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/context.h"
#include "infra/docproc/processor.h"
#include "infra/printjob/page_selection.h"
#include "infra/printspec/printspec.h"
#include "testing/print_files.h"
#include "testing/temp_dir.h"

namespace {

using namespace tellam;
namespace fs = std::filesystem;
namespace docproc = infra::docproc;
namespace printspec = infra::printspec;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoalMemMiB = 256;

struct Goal {
    double seconds;
    std::vector<double> samples;
    double peakMiB = 0;
};

std::map<std::string, Goal>& Goals() {
    static std::map<std::string, Goal> goals{
        {"pdf_500_pages", {1.0, {}}}, {"jpeg_24_megapixels", {2.0, {}}}, {"manual_duplex_200_pages", {1.0, {}}}};
    return goals;
}

// Resident memory in bytes: the peak since the last reset, or now.
double StatusKiB(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) * 1024.0;
    }
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <class T>
void Die(const Result<T>& s) {
    if (!s) {
        std::fprintf(stderr, "docprint_bench: %s\n", s.error().LogText().c_str());
        std::exit(1);
    }
}

struct Files {
    testing::TempDir dir;
    fs::path pdf500, jpeg24, pdf200;
    Files() {
        pdf500 = dir.path() / "500.pdf";
        testing::WritePDF(pdf500, 500, 595, 842);
        jpeg24 = dir.path() / "24mp.jpg";
        testing::WriteJPEG(jpeg24, 6000, 4000, 90);
        pdf200 = dir.path() / "200.pdf";
        testing::WriteNumberedPDF(pdf200, 200);
    }
};

Files& Get() {
    static Files files;
    return files;
}

printspec::Spec A4() {
    printspec::Spec s;
    s.PaperSize = "A4";
    return *s.Normalize();
}

void Measure(benchmark::State& state, const std::string& name, const std::function<void()>& once) {
    Goal& g = Goals()[name];
    for (auto _ : state) {
        ResetPeak();
        const double start = StatusKiB("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        once();
        g.samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        g.peakMiB = std::max(g.peakMiB, (StatusKiB("VmHWM:") - start) / kMiB);
    }
}

void InspectAndPrepare(benchmark::State& state, const std::string& name, fs::path source) {
    auto proc = docproc::New(0, 0, 0);
    const fs::path dest = Get().dir.path() / "out" / (name + ".pdf");
    Measure(state, name, [&] {
        Die(proc->Inspect(base::Context::Background(), source));
        Die(proc->Prepare(base::Context::Background(), source, dest, A4()));
    });
}

void ManualDuplexSplit(benchmark::State& state) {
    std::vector<int> odd, even;
    for (int p = 1; p <= 200; p += 2) odd.push_back(p);
    for (int p = 200; p >= 2; p -= 2) even.push_back(p);
    Measure(state, "manual_duplex_200_pages", [&] {
        for (const auto* pages : {&odd, &even}) {
            auto sel = infra::printjob::PageSelection::Make(Get().pdf200, *pages);
            Die(sel);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    (void)Get();
    benchmark::RegisterBenchmark("inspect_prepare/pdf_500_pages", InspectAndPrepare, "pdf_500_pages", Get().pdf500)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("inspect_prepare/jpeg_24_megapixels", InspectAndPrepare, "jpeg_24_megapixels",
                                 Get().jpeg24)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("page_split/manual_duplex_200_pages", ManualDuplexSplit)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\ndocument printing (median time, peak memory above the start):\n");
    for (auto& [name, g] : Goals()) {
        if (g.samples.empty()) continue;
        std::sort(g.samples.begin(), g.samples.end());
        const double median = g.samples[g.samples.size() / 2];
        std::printf("  %-26s %7.3f s (goal %.0f s) %s   %6.1f MiB (goal %.0f MiB) %s\n", name.c_str(), median, g.seconds,
                    median <= g.seconds ? "ok" : "OVER", g.peakMiB, kGoalMemMiB, g.peakMiB <= kGoalMemMiB ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
