// The update engine on a 100 MiB package from a feed on loopback: the
// download to "ready" (streamed to disk, hashed as it comes, checked) and
// the unpacking and replacing of the program's files that the restart does
// before it starts the new version (the exec itself is left out). Each run
// reports its peak resident memory above the memory before it.
// Goals: download at most 3 s, install at most 2 s, at most 32 MiB more.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/assert.h"
#include "infra/updater/engine.h"
#include "platform/fs/atomic_file.h"
#include "testing/temp_dir.h"
#include "testing/update_feed.h"

namespace {

namespace fs = std::filesystem;
using namespace tellam;

constexpr size_t kPackageBytes = size_t{100} << 20;

// Bytes that do not compress, so that the archive is as large as its files.
std::string Noise(size_t n) {
    std::string out(n, '\0');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(out.data() + i, &x, 8);
    }
    return out;
}

long KiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// Resets the peak ("VmHWM") to the memory in use now.
void ResetPeak() {
    int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return;
    (void)!::write(fd, "5", 1);
    ::close(fd);
}

struct Fixture {
    testing::TempDir dir;
    testing::UpdateFeed feed;
    fs::path package = dir.path() / "package.tar.gz";
    std::unique_ptr<infra::updater::FeedEngine> engine;

    Fixture() {
        {
            std::string pkg = testing::MakeTarGz({{"tellam", testing::ElfBytes(Noise(kPackageBytes - 4 * (size_t{1} << 20)))},
                                                  {"tellam-gtk.so", testing::ElfBytes(Noise(4 * (size_t{1} << 20)))}});
            nlohmann::json m = feed.ManifestFor("2.3.2", "");
            m["artifacts"][0]["size"] = pkg.size();
            m["artifacts"][0]["digest"] = testing::Sha256Base64(pkg);
            feed.ServeManifest(m);
            // A bench that cannot write its files has nothing to measure.
            TL_ASSERT(platform::fs::WriteFileAtomic(package, pkg, platform::fs::FileMode::Private));
        }
        // Streamed from the file, so that the server's memory stays small.
        feed.Serve("/tellam.tar.gz", [path = package](const platform::http::Request&, platform::http::Response& r) {
            r.stream = [path](const platform::http::BodyWriter& write) {
                std::ifstream in(path, std::ios::binary);
                std::string buf(256 * 1024, '\0');
                while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
                    if (!write(std::string_view(buf.data(), static_cast<size_t>(in.gcount())))) return;
                }
            };
        });
        fs::create_directories(dir.path() / "program");
        TL_ASSERT(platform::fs::WriteFileAtomic(dir.path() / "program" / "tellam", "old", platform::fs::FileMode::Private));
        infra::updater::FeedEngineOptions o;
        o.feedURL = feed.URL("/stable.json");
        o.version = "1.5.36";
        o.install.program = dir.path() / "program" / "tellam";
        o.stagingDir = dir.path() / "cache" / "update";
        engine = std::make_unique<infra::updater::FeedEngine>(std::move(o));
        auto found = engine->Check(std::chrono::seconds(30));
        if (!found || !found->has_value()) std::fprintf(stderr, "updater_bench: the feed offers nothing\n");
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// Times `run` in each iteration and reports the peak memory of the last one
// above the memory before it.
template <class Run>
void Measure(benchmark::State& state, Run run) {
    long start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        start = KiB("VmRSS:");
        state.ResumeTiming();
        if (auto st = run(); !st) state.SkipWithError(st.error().Text().c_str());
    }
    state.counters["peak_MiB_above_start"] = static_cast<double>(KiB("VmHWM:") - start) / 1024.0;
}

void BM_DownloadToReady(benchmark::State& state) {
    Fixture& f = Shared();
    Measure(state, [&f] { return f.engine->DownloadAndStage(nullptr); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackageBytes));
    state.SetLabel("goal: <= 3 s, <= 32 MiB above the start");
}
BENCHMARK(BM_DownloadToReady)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RestartUnpack(benchmark::State& state) {
    Fixture& f = Shared();
    if (auto st = f.engine->DownloadAndStage(nullptr); !st) {
        state.SkipWithError(st.error().Text().c_str());
        return;
    }
    Measure(state, [&f] { return f.engine->InstallStaged(); });
    state.SetLabel("goal: <= 2 s, <= 32 MiB above the start");
}
BENCHMARK(BM_RestartUnpack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
