// The backup of the live data file and the whole restore of a backup, over
// an encrypted data file of 1 GiB in WAL mode. Seeding it takes a while, so
// the file is kept in "bench-cache" beside this program and used again by
// later runs. Each measured step runs in a child process of its own, so that
// its peak resident memory (getrusage) is its own; the time and the peak
// above the child's start are printed beside the goals: a backup within
// 20 s, a restore within 120 s, each at most 64 MiB above the start.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench_db.h"
#include "infra/backup/backup_manager.h"
#include "infra/backup/file_copy.h"
#include "infra/sqlite/data_file.h"
#include "infra/sqlite/encryption.h"

namespace {

using namespace tellam;
namespace fs = std::filesystem;

constexpr int64_t kFileBytes = int64_t{1} << 30;
constexpr int kRowBytes = 4000;
constexpr double kGoalBackupSeconds = 20;
constexpr double kGoalRestoreSeconds = 120;
constexpr double kGoalExtraMiB = 64;

fs::path& CacheDir() {
    static fs::path dir;
    return dir;
}
fs::path LiveFile() { return CacheDir() / "backup-live.db"; }
fs::path BackupFile() { return CacheDir() / "backup-copy.db"; }

void Check(const Status& s) { bench::Check(s, "backup_bench"); }

// The live file: an accounts table and rows of incompressible bytes up to
// the size, in WAL mode as the program keeps it.
void SeedOnce() {
    if (fs::exists(LiveFile()) && fs::file_size(LiveFile()) >= kFileBytes) return;
    fs::create_directories(CacheDir());
    infra::backup::RemoveDatabaseFile(LiveFile());
    std::printf("backup_bench: seeding %s (1 GiB, once)\n", LiveFile().c_str());
    auto db = infra::sqlite::OpenFile(LiveFile(), infra::sqlite::Cipher::Encrypted);
    if (!db) Check(Fail(db.error()));
    Check([&]() -> Status {
        TL_TRY((*db)->Exec("CREATE TABLE admins (id INTEGER PRIMARY KEY, username TEXT NOT NULL)"));
        TL_TRY((*db)->Exec("INSERT INTO admins (username) VALUES ('admin')"));
        TL_TRY((*db)->Exec("CREATE TABLE filler (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"));
        return Ok();
    }());
    std::mt19937_64 rng(11);
    std::string body(kRowBytes, '\0');
    const int64_t rows = kFileBytes / kRowBytes + 1;
    for (int64_t done = 0; done < rows;) {
        Check((*db)->WithTx([&](platform::sql::Tx& tx) -> Status {
            for (int i = 0; i < 5000 && done < rows; ++i, ++done) {
                for (auto& c : body) c = static_cast<char>(rng());
                TL_TRY(tx.Exec("INSERT INTO filler (body) VALUES (?)", {body}));
            }
            return Ok();
        }));
    }
    Check([&]() -> Status {
        TL_TRY((*db)->Query("PRAGMA wal_checkpoint(TRUNCATE)"));
        return Ok();
    }());
    (*db)->Close();
}

struct Measured {
    double seconds = 0;
    double extraMiB = 0;
    bool ok = false;
};

long MaxRssKiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs `step` in a child process and reports its time and its peak
// resident memory above the child's start.
template <class Step>
Measured InChild(Step step) {
    int fds[2];
    if (::pipe(fds) != 0) Check(Fail("pipe"));
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Measured m;
        const long start = MaxRssKiB();
        auto t0 = std::chrono::steady_clock::now();
        m.ok = step();
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m.extraMiB = static_cast<double>(MaxRssKiB() - start) / 1024.0;
        if (::write(fds[1], &m, sizeof m) != sizeof m) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    Measured m;
    if (::read(fds[0], &m, sizeof m) != sizeof m) m.ok = false;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return m;
}

Measured& Outcome(const std::string& name) {
    static std::map<std::string, Measured> results;
    return results[name];
}

void Report(benchmark::State& state, const std::string& name, const Measured& m) {
    if (!m.ok) state.SkipWithError("the step failed");
    state.SetIterationTime(m.seconds);
    state.counters["peak_extra_MiB"] = m.extraMiB;
    Outcome(name) = m;
}

void BackupBench(benchmark::State& state) {
    infra::backup::Manager manager(nullptr, LiveFile());
    for (auto _ : state) {
        infra::backup::RemoveDatabaseFile(BackupFile());
        auto m = InChild([&] {
            auto r = manager.BackupTo({}, BackupFile());
            if (!r) std::fprintf(stderr, "backup: %s\n", r.error().Text().c_str());
            return static_cast<bool>(r);
        });
        Report(state, "backup", m);
    }
}

void RestoreBench(benchmark::State& state) {
    infra::backup::Manager manager(nullptr, LiveFile());
    if (!fs::exists(BackupFile())) {
        auto made = manager.BackupTo({}, BackupFile());
        if (!made) Check(Fail(made.error()));
    }
    for (auto _ : state) {
        auto m = InChild([&] {
            // The program's pool stays open on the live file meanwhile.
            auto pool = infra::sqlite::OpenFile(LiveFile(), infra::sqlite::Cipher::Encrypted);
            if (!pool) return false;
            auto r = manager.RestoreFrom({}, BackupFile());
            if (!r) std::fprintf(stderr, "restore: %s\n", r.error().Text().c_str());
            (*pool)->Close();
            return static_cast<bool>(r);
        });
        Report(state, "restore", m);
    }
}

void PrintGoal(const char* what, const Measured& m, double goalSeconds) {
    std::printf("%-8s %7.1f s (goal ≤ %.0f s)  peak +%6.1f MiB (goal ≤ %.0f MiB)  %s\n", what, m.seconds, goalSeconds,
                m.extraMiB, kGoalExtraMiB,
                m.ok && m.seconds <= goalSeconds && m.extraMiB <= kGoalExtraMiB ? "ok" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    CacheDir() = fs::absolute(fs::path(argv[0])).parent_path() / "bench-cache" / "backup";
    SeedOnce();
    benchmark::RegisterBenchmark("backup_to/1GiB", BackupBench)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("restore_from/1GiB", RestoreBench)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("backup and restore of an encrypted 1 GiB data file\n");
    PrintGoal("backup", Outcome("backup"), kGoalBackupSeconds);
    PrintGoal("restore", Outcome("restore"), kGoalRestoreSeconds);
    benchmark::Shutdown();
    return 0;
}
