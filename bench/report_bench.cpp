// The reports over a shop of 100,000 members and 1,000,000 trades spread
// over three years (recharges, checkouts with their bills and lines,
// refunds, withdrawals, card openings and uses, in every channel; a third of
// the sales and refunds attributed to some of 30 employees, most of those
// with a commission): the dashboard, the cash and balance statistics with
// their member pages over the default 30 days and with a keyword, the
// business summary of one month and its item sales, the commission summary,
// its pending page and one employee's detail; the 366-day ranges are printed
// beside them. Runs on the encrypted SQLite file (kept seeded in
// "bench-cache/reports-2") and, when
// TELLAM_TEST_MYSQL_DSN is set (scripts/with-mariadb), on MariaDB. The p50
// and p99 of every report are printed at the end; the goal is at most 50 ms
// on encrypted SQLite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "bench_db.h"
#include "shop_seed.h"
#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/member.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "model/trade_rules.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/report/balance_stats_service.h"
#include "service/report/business_summary_service.h"
#include "service/report/cash_stats_service.h"
#include "service/report/commission_stats_service.h"
#include "service/report/dashboard_service.h"
#include "testing/mysql_test_db.h"

namespace {

using namespace tellam;
namespace tt = tellam::testing;
using platform::sql::DB;
using platform::sql::Tx;

const bench::ShopSize kShop;
constexpr int kRuns = 50;
constexpr double kGoalP99Ms = 50.0;

void Check(const Status& s) { bench::Check(s, "report_bench"); }

struct Engine {
    std::shared_ptr<DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;
    std::shared_ptr<service::DashboardService> dashboard;
    std::shared_ptr<service::CashStatsService> cash;
    std::shared_ptr<service::BalanceStatsService> balance;
    std::shared_ptr<service::BusinessSummaryService> summary;
    std::shared_ptr<service::CommissionStatsService> commission;
};

std::filesystem::path& CacheDir() {
    static std::filesystem::path dir;
    return dir;
}

Engine& Get(const std::string& kind, model::TimePoint now) {
    static std::map<std::string, std::unique_ptr<Engine>> engines;
    auto& e = engines[kind];
    if (e) return *e;
    e = std::make_unique<Engine>();
    if (kind != "mysql") std::filesystem::create_directories(CacheDir());
    auto opened = bench::OpenBenchDB(kind, CacheDir(), "report_bench");
    e->db = std::move(opened.db);
    e->mysql = std::move(opened.mysql);
    if (kind == "mysql" || !bench::ShopSeeded(*e->db, kShop)) {
        std::printf("report_bench: seeding %s (%d members, %d trades)...\n", kind.c_str(), kShop.members, kShop.trades);
        std::fflush(stdout);
        Check(bench::SeedShop(*e->db, now, kShop));
    } else {
        // A file seeded by an earlier build gets this build's indexes.
        model::MigrateOptions options;
        options.initialPassword = bench::kShopPassword;
        Check(model::AutoMigrate(*e->db, infra::logger::NewDiscard(), base::SystemClock(), options));
    }
    // The planner's statistics, as the program's start gives them.
    infra::database::Optimize(*e->db, *infra::logger::NewDiscard());
    const base::Clock& clock = base::SystemClock();
    auto trades = repository::NewTradeRepository(e->db);
    auto bills = repository::NewBillRepository(e->db, clock);
    auto members = repository::NewMemberRepository(e->db, clock);
    e->dashboard = service::NewDashboardService(trades, bills, members);
    e->cash = service::NewCashStatsService(trades);
    e->balance = service::NewBalanceStatsService(trades, members);
    e->summary = service::NewBusinessSummaryService(bills, repository::NewRechargeRepository(e->db, clock),
                                                    repository::NewWithdrawalRepository(e->db, clock), trades, members);
    e->commission = service::NewCommissionStatsService(repository::NewCommissionStatsRepository(e->db),
                                                       repository::NewEmployeeRepository(e->db, clock));
    return *e;
}

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

model::TimePoint& Now() {
    static model::TimePoint now = std::chrono::system_clock::now();
    return now;
}

// One report of one engine: the call, timed.
using Report = std::function<Status(Engine&)>;

template <class R>
Status Drop(const Result<R>& r) {
    if (!r) return Fail(r.error());
    benchmark::DoNotOptimize(*r);
    return Ok();
}

std::vector<std::pair<std::string, Report>> Reports() {
    const model::TimePoint now = Now();
    const std::string today = model::FormatDate(now);
    const std::string yearAgo = model::FormatDate(*model::AddCalendarDays(now, -365));
    const model::TimePoint monthStart = *model::AddCalendarDays(model::NormalizeDate(now), -30);
    const model::TimePoint monthEnd = model::NormalizeDate(now);
    return {
        {"dashboard", [now](Engine& e) { return Drop(e.dashboard->Summary(now)); }},
        {"cash summary 30d", [now](Engine& e) { return Drop(e.cash->Summary({}, now)); }},
        {"cash members 30d", [now](Engine& e) { return Drop(e.cash->MemberPage({}, now)); }},
        {"cash members 30d keyword",
         [now](Engine& e) {
             service::CashStatsMemberPageRequest q;
             q.Keyword = "1300001";
             return Drop(e.cash->MemberPage(q, now));
         }},
        {"balance summary 30d", [now](Engine& e) { return Drop(e.balance->Summary({}, now)); }},
        {"balance members 30d", [now](Engine& e) { return Drop(e.balance->MemberPage({}, now)); }},
        {"balance members 30d keyword",
         [now](Engine& e) {
             service::BalanceStatsMemberPageRequest q;
             q.Keyword = "会员12";
             return Drop(e.balance->MemberPage(q, now));
         }},
        {"business summary month",
         [=](Engine& e) { return Drop(e.summary->Summary({monthStart, monthEnd})); }},
        {"item sales month", [=](Engine& e) { return Drop(e.summary->ItemSales({monthStart, monthEnd}, 20)); }},
        {"commission summary 30d", [now](Engine& e) { return Drop(e.commission->Summary({}, now)); }},
        {"commission pending 30d", [now](Engine& e) { return Drop(e.commission->PendingPage({}, now)); }},
        {"commission employee 30d",
         [now](Engine& e) {
             service::CommissionEmployeeDetailRequest q;
             q.EmployeeID = 7;
             return Drop(e.commission->EmployeeDetail(q, now));
         }},
        {"cash summary 366d",
         [=](Engine& e) { return Drop(e.cash->Summary({yearAgo, today}, now)); }},
        {"balance summary 366d",
         [=](Engine& e) { return Drop(e.balance->Summary({yearAgo, today}, now)); }},
        {"commission summary 366d",
         [=](Engine& e) { return Drop(e.commission->Summary({yearAgo, today, false}, now)); }},
    };
}

void ReportBench(benchmark::State& state, std::string kind, std::string name, Report report) {
    Engine& e = Get(kind, Now());
    for (int i = 0; i < 3; ++i) Check(report(e));  // warm the pages and the pool
    auto& samples = Samples()[name];
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Check(report(e));
        auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    CacheDir() =
        std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache" / bench::kShopSeedKey;
    const std::vector<std::string> engines = bench::BenchEngines("report_bench");
    std::vector<std::string> names;
    for (const auto& engine : engines) {
        for (auto& [report, fn] : Reports()) {
            std::string name = report + "/" + engine;
            names.push_back(name);
            benchmark::RegisterBenchmark(name.c_str(), ReportBench, engine, name, fn)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kRuns);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintPercentiles("reports, 100,000 members, 1M trades", names, Samples(), kGoalP99Ms);
    benchmark::Shutdown();
    return 0;
}
