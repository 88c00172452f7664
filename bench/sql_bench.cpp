// The database layer's hot paths on each engine: single-row inserts in one
// transaction, lookups through a unique index over 100,000 rows, and a
// conditional update committed on its own. MariaDB runs only when
// TELLAM_TEST_MYSQL_DSN is set (scripts/with-mariadb). At the end the cost
// of encryption is printed as the encrypted/plain time ratio per operation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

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

struct Engine {
    std::shared_ptr<DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;

    void Seed() {
        Check(MigrateTable(*db, Members()));
        Check(MigrateTable(*db, Trades()));
        // Many rows per statement: the server round trips would dominate
        // the set-up otherwise.
        constexpr int kBatch = 500;
        std::string sql = "INSERT INTO bench_members (phone, nickname, balance, created_at) VALUES ";
        for (int i = 0; i < kBatch; ++i) sql += i == 0 ? "(?,?,?,?)" : ",(?,?,?,?)";
        const TimePoint now = std::chrono::system_clock::now();
        Check(db->WithTx([&](Tx& tx) -> Status {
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
    e->Seed();
    return *e;
}

void InsertsInOneTx(benchmark::State& state, std::string kind) {
    DB& db = *Get(kind).db;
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
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(1, kMembers);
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

// What encryption may cost over the plain file, per operation.
constexpr double kRatioGoal = 1.10;

// Keeps the times of the runs to print the encryption cost at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios(const std::vector<std::string>& ops) const {
        for (const auto& op : ops) {
            auto enc = times_.find(op + "/encrypted"), plain = times_.find(op + "/plain");
            if (enc == times_.end() || plain == times_.end() || plain->second <= 0) continue;
            const double ratio = enc->second / plain->second;
            std::printf("%-24s encrypted/plain = %.2f   goal <= %.2f: %s\n", op.c_str(), ratio, kRatioGoal,
                        ratio <= kRatioGoal ? "met" : "MISSED");
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> kinds = {"encrypted", "plain"};
    if (tt::MySQLTestDSN()) {
        kinds.push_back("mysql");
    } else {
        std::printf("sql_bench: MariaDB skipped (TELLAM_TEST_MYSQL_DSN is not set)\n");
    }
    const std::vector<std::pair<std::string, void (*)(benchmark::State&, std::string)>> ops = {
        {"insert_1000_in_tx", InsertsInOneTx},
        {"indexed_lookup", IndexedLookup},
        {"conditional_update", ConditionalUpdate},
    };
    std::vector<std::string> names;
    for (const auto& [name, fn] : ops) {
        names.push_back(name);
        for (const auto& kind : kinds) {
            benchmark::RegisterBenchmark((name + "/" + kind).c_str(), fn, kind)->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(names);
    benchmark::Shutdown();
    return 0;
}
