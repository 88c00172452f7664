// The balance checkout of the till: BillService.Checkout (pricing, the
// transaction and the read-back of the bill) for a random member paying two
// items partly from the balance, over a shop of 100,000 members and
// 1,000,000 bills (each with one line) and trades. Runs on the encrypted
// SQLite file and, when TELLAM_TEST_MYSQL_DSN is set (scripts/with-mariadb),
// on MariaDB. Seeding the SQLite file takes a while, so the seeded file is
// kept in "bench-cache" beside this program and used again by later runs.
// The disk's own sync is measured in the same run (a page rewritten in a
// file beside the cache and fdatasync'd, as a commit of the write-ahead log
// does), and at the end the p50 and p99 of each engine are printed beside
// the goal (p99 at most 2 ms on encrypted SQLite), with each p99 over the
// sync's p99, the log pages a checkout wrote and the checkpoints run meanwhile.
// Then, on the encrypted file, a few more checkouts one at a time, each
// commit's log pages counted by the table or index they belong to: the
// pages a checkout costs, where they go.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "bench_db.h"
#include "bench_shop.h"
#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/consume_item.h"
#include "model/member.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "platform/sql/db.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/bill/bill_service.h"
#include "testing/mysql_test_db.h"
#include "testing/wal_pages.h"

namespace {

using namespace tellam;
namespace tt = tellam::testing;
using platform::sql::Args;
using platform::sql::DB;
using platform::sql::Tx;

using bench::kBills;
using bench::kItems;
using bench::kMembers;
constexpr int kCheckouts = 2000;
constexpr int kCountedCheckouts = 200;
constexpr double kGoalP99Ms = 2.0;

void Check(const Status& s) { bench::Check(s, "checkout_bench"); }

struct Engine {
    std::shared_ptr<DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;
    std::shared_ptr<service::BillService> bills;
};

std::filesystem::path& CacheDir() {
    static std::filesystem::path dir;
    return dir;
}

Engine& Get(const std::string& kind) {
    static std::map<std::string, std::unique_ptr<Engine>> engines;
    auto& e = engines[kind];
    if (e) return *e;
    e = std::make_unique<Engine>();
    auto opened = bench::OpenShop(kind, CacheDir(), "checkout_bench");
    e->db = std::move(opened.db);
    e->mysql = std::move(opened.mysql);
    const base::Clock& clock = base::SystemClock();
    auto items = repository::NewConsumeItemRepository(e->db, clock);
    // No gift switch, timed services or gift grants in these carts: the
    // service never reaches for them.
    e->bills = service::NewBillService(repository::NewBillRepository(e->db, clock),
                                       repository::NewMemberRepository(e->db, clock), items, nullptr,
                                       repository::NewEmployeeRepository(e->db, base::SystemClock()), nullptr, nullptr, clock);
    return *e;
}

service::BillCheckoutRequest Cart(std::mt19937& rng) {
    service::BillCheckoutRequest in;
    in.MemberID = 1 + rng() % kMembers;
    in.Items = {{1 + rng() % kItems, 1 + static_cast<int64_t>(rng() % 3), std::nullopt},
                {1 + rng() % kItems, 1, std::nullopt}};
    in.CashPay = 100;
    in.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    return in;
}

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// What the log did during an engine's checkouts (SQLite only): the pages a
// checkout wrote, and the background checkpoints run meanwhile, of them the
// restarts, each of which holds one checkout back while it syncs the file.
struct LogFigures {
    double pagesPerCheckout = 0;
    int64_t checkpoints = 0;
    int64_t restarts = 0;
};
std::map<std::string, LogFigures>& LogDuring() {
    static std::map<std::string, LogFigures> figures;
    return figures;
}

constexpr const char* kSync = "fdatasync of one page";

// The sync a commit waits for: one page rewritten in place in a file of
// 16 MB (the log, once started again, is rewritten from its beginning) and
// fdatasync'd; only the sync is timed.
void SyncBench(benchmark::State& state) {
    std::filesystem::create_directories(CacheDir());
    const auto path = CacheDir() / "sync-probe";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) Check(Fail("cannot open " + path.string()));
    constexpr off_t kSpan = 16 << 20;
    std::vector<char> page(4096, 'x');
    for (off_t at = 0; at < kSpan; at += 4096) {
        if (::pwrite(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size())) Check(Fail("pwrite"));
    }
    ::fsync(fd);
    auto& samples = Samples()[kSync];
    off_t at = 0;
    for (auto _ : state) {
        page[0] = static_cast<char>(at);
        if (::pwrite(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size())) Check(Fail("pwrite"));
        at = (at + 4096) % kSpan;
        auto t0 = std::chrono::steady_clock::now();
        ::fdatasync(fd);
        auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    ::close(fd);
    std::filesystem::remove(path);
}

void CheckoutBench(benchmark::State& state, std::string kind, std::string name) {
    Engine& e = Get(kind);
    std::mt19937 rng(42);
    // Every connection of the pool opened and warm before the clock runs.
    for (int i = 0; i < 20; ++i) {
        auto warm = e.bills->Checkout(Cart(rng), 1);
        if (!warm) Check(Fail(warm.error()));
    }
    const auto before = e.db->Checkpoints();
    auto& samples = Samples()[name];
    for (auto _ : state) {
        auto in = Cart(rng);
        auto t0 = std::chrono::steady_clock::now();
        auto bill = e.bills->Checkout(in, 1);
        auto t1 = std::chrono::steady_clock::now();
        if (!bill) Check(Fail(bill.error()));
        benchmark::DoNotOptimize(bill);
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const auto after = e.db->Checkpoints();
    if (after.commits > before.commits) {
        LogDuring()[name] = {static_cast<double>(after.loggedPages - before.loggedPages) /
                                 static_cast<double>(after.commits - before.commits),
                             after.runs - before.runs, after.restarts - before.restarts};
    }
}

// Each engine's p99 over the sync's p99 of the same run.
void PrintSyncRatios(const std::vector<std::string>& names) {
    const auto& all = Samples();
    auto sync = all.find(kSync);
    if (sync == all.end() || sync->second.empty()) return;
    const double syncP99 = bench::Percentile(sync->second, 0.99);
    std::printf("\n%-44s %9.2f %9.2f\n", kSync, bench::Percentile(sync->second, 0.50), syncP99);
    for (const auto& name : names) {
        auto it = all.find(name);
        if (it == all.end() || it->second.empty() || syncP99 <= 0) continue;
        std::printf("%-44s p99 / fdatasync p99 = %.1f", name.c_str(), bench::Percentile(it->second, 0.99) / syncP99);
        if (auto log = LogDuring().find(name); log != LogDuring().end()) {
            std::printf("   %.1f log pages per checkout, %lld checkpoints (%lld restarts)", log->second.pagesPerCheckout,
                        static_cast<long long>(log->second.checkpoints), static_cast<long long>(log->second.restarts));
        }
        std::printf("\n");
    }
}

// The log pages of one checkout by their table or index, over
// kCountedCheckouts checkouts of the engine, each its own commit.
void PrintPagesByOwner(const std::string& kind) {
    Engine& e = Get(kind);
    const auto wal = CacheDir() / (kind + ".db-wal");
    std::mt19937 rng(7);
    std::vector<uint32_t> pages;
    for (int i = 0; i < kCountedCheckouts; ++i) {
        auto bill = e.bills->Checkout(Cart(rng), 1);
        if (!bill) Check(Fail(bill.error()));
        auto wrote = tt::NewestCommitPages(wal);
        if (!wrote) Check(Fail(wrote.error()));
        pages.insert(pages.end(), wrote->begin(), wrote->end());
    }
    auto owners = tt::PageOwners(*e.db);
    if (!owners) Check(Fail(owners.error()));
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& [owner, n] : tt::PagesByOwner(pages, *owners)) rows.emplace_back(n, owner);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::printf("\nlog pages of one balance checkout by table or index (%s, %d checkouts): %.2f in all\n", kind.c_str(),
                kCountedCheckouts, static_cast<double>(pages.size()) / kCountedCheckouts);
    for (const auto& [n, owner] : rows) {
        std::printf("  %-40s %6.2f\n", owner.c_str(), static_cast<double>(n) / kCountedCheckouts);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CacheDir() = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache";
    const std::vector<std::string> engines = bench::BenchEngines("checkout_bench");
    benchmark::RegisterBenchmark(kSync, SyncBench)->Unit(benchmark::kMillisecond)->Iterations(kCheckouts);
    std::vector<std::string> names;
    for (const auto& engine : engines) {
        std::string name = "balance_checkout/" + engine;
        names.push_back(name);
        benchmark::RegisterBenchmark(name.c_str(), CheckoutBench, engine, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(kCheckouts);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintPercentiles("balance checkout, 100,000 members, 1M bills", names, Samples(), kGoalP99Ms);
    PrintSyncRatios(names);
    PrintPagesByOwner("encrypted");
    benchmark::Shutdown();
    return 0;
}
