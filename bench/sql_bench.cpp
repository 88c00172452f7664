// The database layer's hot paths on each engine: single-row inserts in one
// transaction, lookups through a unique index over 100,000 rows, and a
// conditional update committed on its own. MariaDB runs only when
// TELLAM_TEST_MYSQL_DSN is set (scripts/with-mariadb).
//
// What encryption costs is the point, and a single run of each drifts with
// its length (the file and the log grow, the page cache fills, the machine's
// other work comes and goes). So every figure is a fixed number of
// iterations on a fresh table, and the engines take turns within each of
// several rounds, the order swapped every round; the encrypted/plain ratio of
// each round is taken, and the median of those is printed, of the wall time
// and of the CPU time. Lookups must stay within 1.10 of the plain file. A
// write cannot: every page it writes is encrypted and authenticated (about
// 9 µs of CPU each, which OpenSSL does not beat here), so for writes the CPU
// ratio is printed beside the wall ratio, which the sync dominates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_db.h"
#include "platform/sql/db.h"
#include "platform/sql/schema.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace {

using namespace tellam::platform::sql;
namespace tt = tellam::testing;
namespace bench = tellam::bench;
using tellam::Fail;
using tellam::Ok;
using tellam::Status;

constexpr int kMembers = 100'000;
constexpr int kInsertsPerTx = 1000;
constexpr int kRounds = 5;
// Iterations of each operation per round.
constexpr int kInsertTxs = 20;
constexpr int kLookups = 20'000;
constexpr int kUpdates = 300;
// What encryption may cost a lookup over the plain file.
constexpr double kRatioGoal = 1.10;

std::string Phone(int i) { return fmt::format("13{:09d}", i); }

Table Members() {
    Table t;
    t.name = "bench_members";
    t.columns = {{"id", ColumnType::Id, 0, false, std::nullopt, ""},
                 {"phone", ColumnType::Varchar, 20, false, std::nullopt, ""},
                 {"nickname", ColumnType::Varchar, 50, false, std::nullopt, ""},
                 {"balance", ColumnType::Int64, 0, false, "0", ""},
                 {"created_at", ColumnType::Time, 0, true, std::nullopt, ""}};
    t.indexes = {{"idx_bench_members_phone", {"phone"}, true}};
    return t;
}

Table Trades() {
    Table t;
    t.name = "bench_trades";
    t.columns = {{"id", ColumnType::Id, 0, false, std::nullopt, ""},
                 {"member_id", ColumnType::Uint64, 0, false, "0", ""},
                 {"amount", ColumnType::Int64, 0, false, "0", ""},
                 {"note", ColumnType::Varchar, 100, true, std::nullopt, ""},
                 {"created_at", ColumnType::Time, 0, true, std::nullopt, ""}};
    t.indexes = {{"idx_bench_trades_member_id", {"member_id"}, false}};
    return t;
}

void Check(const Status& s) { bench::Check(s, "sql_bench"); }

// `table` dropped and made again, empty.
void Fresh(DB& db, const Table& table) {
    auto dropped = db.Exec("DROP TABLE IF EXISTS " + table.name);
    if (!dropped) Check(Fail(dropped.error()));
    Check(MigrateTable(db, table));
}

// A fresh members table of kMembers rows, many rows per statement: the
// server round trips would dominate the set-up otherwise.
void SeedMembers(DB& db) {
    Fresh(db, Members());
    constexpr int kBatch = 500;
    std::string sql = "INSERT INTO bench_members (phone, nickname, balance, created_at) VALUES ";
    for (int i = 0; i < kBatch; ++i) sql += i == 0 ? "(?,?,?,?)" : ",(?,?,?,?)";
    const TimePoint now = std::chrono::system_clock::now();
    Check(db.WithTx([&](Tx& tx) -> Status {
        for (int start = 1; start <= kMembers; start += kBatch) {
            Args args;
            for (int i = start; i < start + kBatch; ++i) {
                args.insert(args.end(), {Phone(i), fmt::format("会员{}", i), int64_t{100000}, now});
            }
            TL_TRY(tx.Exec(sql, args));
        }
        return Ok();
    }));
}

struct Engine {
    std::shared_ptr<DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;
};

tt::TempDir& Dir() {
    static tt::TempDir dir;
    return dir;
}

Engine& Get(const std::string& kind) {
    static std::map<std::string, std::unique_ptr<Engine>> engines;
    auto& e = engines[kind];
    if (e) return *e;
    e = std::make_unique<Engine>();
    auto opened = bench::OpenBenchDB(kind, Dir().path(), "sql_bench");
    e->db = std::move(opened.db);
    e->mysql = std::move(opened.mysql);
    return *e;
}

// The set-up of each run comes before the timed loop: a fresh trades table
// for the inserts, a fresh members table for the lookups and the updates
// (the updates run after the lookups of the same round, on the same table).
void InsertsInOneTx(benchmark::State& state, std::string kind) {
    DB& db = *Get(kind).db;
    Fresh(db, Trades());
    const TimePoint now = std::chrono::system_clock::now();
    for (auto _ : state) {
        Check(db.WithTx([&](Tx& tx) -> Status {
            for (int i = 0; i < kInsertsPerTx; ++i) {
                TL_TRY(tx.Exec("INSERT INTO bench_trades (member_id, amount, note, created_at) VALUES (?, ?, ?, ?)",
                               {uint64_t(i % kMembers + 1), int64_t{-1500}, "消费", now}));
            }
            return Ok();
        }));
    }
    state.SetItemsProcessed(state.iterations() * kInsertsPerTx);
}

void IndexedLookup(benchmark::State& state, std::string kind) {
    DB& db = *Get(kind).db;
    SeedMembers(db);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(1, kMembers);
    // The page caches warmed first: a lookup is timed as the till meets it,
    // on pages read before, not on the first read of a fresh table.
    for (int i = 0; i < kLookups; ++i) {
        auto row = db.QueryRow("SELECT id, nickname, balance, created_at FROM bench_members WHERE phone = ?",
                               {Phone(pick(rng))});
        if (!row || !*row) Check(Fail("lookup found nothing"));
    }
    for (auto _ : state) {
        auto row = db.QueryRow("SELECT id, nickname, balance, created_at FROM bench_members WHERE phone = ?",
                               {Phone(pick(rng))});
        if (!row || !*row) Check(Fail("lookup found nothing"));
        benchmark::DoNotOptimize(row);
    }
    state.SetItemsProcessed(state.iterations());
}

void ConditionalUpdate(benchmark::State& state, std::string kind) {
    DB& db = *Get(kind).db;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1, kMembers);
    for (auto _ : state) {
        auto r = db.Exec("UPDATE bench_members SET balance = balance - ? WHERE id = ? AND balance >= ?",
                         {int64_t{1}, uint64_t(pick(rng)), int64_t{1}});
        if (!r) Check(Fail(r.error()));
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

struct Op {
    std::string name;
    void (*fn)(benchmark::State&, std::string);
    int iterations;
    bool writes;
};

const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        {"insert_1000_in_tx", InsertsInOneTx, kInsertTxs, true},
        {"indexed_lookup", IndexedLookup, kLookups, false},
        {"conditional_update", ConditionalUpdate, kUpdates, true},
    };
    return ops;
}

std::string RunName(const std::string& op, const std::string& kind, int round) {
    return fmt::format("{}/{}/round{}", op, kind, round);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Keeps the wall and CPU time per iteration of every run, to print the
// paired ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                times_[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<std::string>& kinds) const {
        std::printf("\nmedians of %d rounds (the engines in turn, a fresh table each run); ratios paired per round\n",
                    kRounds);
        for (const auto& op : Ops()) {
            for (const auto& kind : kinds) {
                std::vector<double> wall, cpu;
                for (int r = 0; r < kRounds; ++r) {
                    if (auto it = times_.find(RunName(op.name, kind, r)); it != times_.end()) {
                        wall.push_back(it->second.first);
                        cpu.push_back(it->second.second);
                    }
                }
                std::printf("%-20s %-10s wall %10.2f us   cpu %10.2f us\n", op.name.c_str(), kind.c_str(),
                            Median(wall), Median(cpu));
            }
            std::vector<double> wall, cpu;
            for (int r = 0; r < kRounds; ++r) {
                auto enc = times_.find(RunName(op.name, "encrypted", r));
                auto plain = times_.find(RunName(op.name, "plain", r));
                if (enc == times_.end() || plain == times_.end() || plain->second.first <= 0 ||
                    plain->second.second <= 0) {
                    continue;
                }
                wall.push_back(enc->second.first / plain->second.first);
                cpu.push_back(enc->second.second / plain->second.second);
            }
            if (wall.empty()) continue;
            const double w = Median(wall), c = Median(cpu);
            if (op.writes) {
                std::printf("%-20s encrypted/plain: wall %.2f, cpu %.2f   (writes: every written page is "
                            "encrypted; the lookup goal does not apply)\n",
                            op.name.c_str(), w, c);
            } else {
                std::printf("%-20s encrypted/plain: wall %.2f, cpu %.2f   goal wall <= %.2f: %s\n", op.name.c_str(),
                            w, c, kRatioGoal, w <= kRatioGoal ? "met" : "MISSED");
            }
        }
    }

private:
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> kinds = bench::BenchEngines("sql_bench", {"encrypted", "plain"});
    // Round by round, each engine's lookups before its updates (they share
    // the table); the engines' order is swapped every round, so that neither
    // always runs on the cache or the disk the other left behind.
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> order = kinds;
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        for (const auto& kind : order) {
            for (const auto& op : Ops()) {
                benchmark::RegisterBenchmark(RunName(op.name, kind, round).c_str(), op.fn, kind)
                    ->Unit(benchmark::kMicrosecond)
                    ->Iterations(op.iterations);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(kinds);
    benchmark::Shutdown();
    return 0;
}
