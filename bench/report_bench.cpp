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

constexpr int kMembers = 100'000;
constexpr int kTrades = 1'000'000;
constexpr int kEmployees = 30;
// The folder of the seeded file under "bench-cache": a new name whenever Seed
// writes other rows, so that a file seeded by an older build is not reused.
constexpr const char* kSeedKey = "reports-2";
constexpr int kRuns = 50;
constexpr double kGoalP99Ms = 50.0;
constexpr const char* kChannels[] = {"cash", "wechat", "alipay", "bank", ""};

void Check(const Status& s) { bench::Check(s, "report_bench"); }

// One to three employees on the trade `t`, with the commission the till or a
// refund would have written: mostly a ratio, some fixed, some "none", and
// some attributed with no commission set; a refund's is negative.
void AttributeTrade(const model::Trade& t, std::mt19937& rng, std::vector<model::TradeEmployee>& attributed,
                    std::vector<model::TradeCommission>& commissions) {
    const int n = 1 + static_cast<int>(rng() % 3);
    std::vector<uint64_t> ids;
    while (static_cast<int>(ids.size()) < n) {
        const uint64_t id = 1 + rng() % kEmployees;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    std::vector<int64_t> shares(ids.size(), 10000 / n);
    shares[0] += 10000 % n;
    const int64_t actual = model::ActualAmount(t);
    const int kind = static_cast<int>(rng() % 100);
    std::optional<model::TradeCommission> c;
    if (kind < 90) {
        model::TradeCommission tc;
        tc.TradeID = t.ID;
        tc.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
        tc.PerformanceAmount = actual;
        tc.SetAt = tc.CreatedAt = tc.UpdatedAt = t.CreatedAt;
        tc.SetByID = 1;
        if (kind < 70) {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
            tc.CommissionRateBp = 500 + static_cast<int64_t>(rng() % 1500);
            tc.CommissionAmount = model::ScaleByBp(actual, tc.CommissionRateBp);
        } else if (kind < 85) {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kFixed);
            tc.CommissionAmount = (t.Type.IsReversal() ? -1 : 1) * (100 + static_cast<int64_t>(rng() % 2000));
        } else {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kNone);
        }
        c = tc;
    }
    const bool pays = c && c->CommissionMode != model::CommissionMode::kNone;
    const auto amounts = model::SplitCommission(pays ? c->CommissionAmount : 0, ids, shares);
    for (size_t k = 0; k < ids.size(); ++k) {
        model::TradeEmployee te;
        te.TradeID = t.ID;
        te.EmployeeID = ids[k];
        te.EmployeeName = fmt::format("员工{}", ids[k]);
        te.ShareBp = pays ? shares[k] : 0;
        te.CommissionAmount = pays ? amounts[k] : 0;
        te.CreatedAt = te.UpdatedAt = t.CreatedAt;
        attributed.push_back(std::move(te));
    }
    if (c) commissions.push_back(*c);
}

// The ledger ends now, so that the default 30 days and the dashboard's day
// hold their share of it.
Status Seed(DB& db, model::TimePoint now) {
    model::MigrateOptions options;
    options.initialPassword = "bench-pass-1";
    TL_CHECK(model::AutoMigrate(db, infra::logger::NewDiscard(), base::SystemClock(), options));
    const std::chrono::seconds span = std::chrono::hours(24 * 365 * 3);
    const auto start = now - span;
    const auto step = span / kTrades;
    std::mt19937 rng(11);
    return db.WithTx([&](Tx& tx) -> Status {
        std::vector<model::Member> members;
        for (int i = 1; i <= kMembers; ++i) {
            model::Member m;
            m.ID = static_cast<uint64_t>(i);
            m.Nickname = fmt::format("会员{}", i);
            m.NicknamePinyin = fmt::format("huiyuan{}", i);
            m.NicknameInitial = fmt::format("hy{}", i);
            m.Phone = fmt::format("13{:09d}", i);
            m.Balance = static_cast<int64_t>(rng() % 800000);
            m.AdminID = 1;
            m.CreatedAt = start + std::chrono::minutes(i * 10);
            members.push_back(std::move(m));
        }
        TL_CHECK(bench::InsertBatched(tx, members, 500));

        // Two of them left (inactive), one was deleted; their trades stay.
        std::vector<model::Employee> employees;
        for (int i = 1; i <= kEmployees; ++i) {
            model::Employee e;
            e.ID = static_cast<uint64_t>(i);
            e.Name = fmt::format("员工{}", i);
            e.Status = model::EmployeeStatus(i % 15 == 0 ? model::EmployeeStatus::kInactive
                                                          : model::EmployeeStatus::kActive);
            if (i == 13) e.DeletedAt = now;
            e.CreatedAt = e.UpdatedAt = start;
            employees.push_back(std::move(e));
        }
        TL_CHECK(bench::InsertBatched(tx, employees, 500));

        constexpr int kChunk = 50'000;
        uint64_t billID = 0;
        for (int first = 0; first < kTrades; first += kChunk) {
            std::vector<model::Bill> bills;
            std::vector<model::BillItem> lines;
            std::vector<model::Trade> trades;
            std::vector<model::TradeEmployee> attributed;
            std::vector<model::TradeCommission> commissions;
            for (int i = first; i < first + kChunk && i < kTrades; ++i) {
                model::Trade t;
                t.ID = static_cast<uint64_t>(i) + 1;
                t.CreatedAt = t.UpdatedAt = start + step * i;
                t.MemberID = rng() % 10 == 0 ? 0 : 1 + rng() % kMembers;
                t.PayChannel = model::PayChannel(kChannels[rng() % 5]);
                t.AdminID = 1;
                const int kind = static_cast<int>(rng() % 100);
                const int64_t amount = 500 + static_cast<int64_t>(rng() % 20000);
                if (kind < 20 && t.MemberID != 0) {
                    t.Type = model::TradeAction(model::TradeAction::kRecharge);
                    t.CashDelta = amount;
                    t.GiftAmt = amount / 10;
                    t.RechargeAmt = amount;
                    t.BalanceDelta = amount + amount / 10;
                } else if (kind < 85) {
                    model::Bill b;
                    b.ID = ++billID;
                    b.Status = model::BillStatus(kind < 83 ? model::BillStatus::kNormal : model::BillStatus::kRefund);
                    b.MemberID = t.MemberID;
                    b.TotalAmount = b.PaidAmount = amount;
                    b.CashPay = t.MemberID == 0 ? amount : amount / 2;
                    b.PayChannel = t.PayChannel;
                    b.AdminID = 1;
                    b.CreatedAt = b.UpdatedAt = t.CreatedAt;
                    model::BillItem line;
                    line.BillID = b.ID;
                    line.ItemName = fmt::format("服务项目{}", rng() % 40);
                    line.UnitPrice = amount;
                    line.CreatedAt = t.CreatedAt;
                    t.Type = model::TradeAction(model::TradeAction::kConsume);
                    t.CashDelta = b.CashPay;
                    t.BalanceDelta = -(amount - b.CashPay);
                    t.BillID = b.ID;
                    bills.push_back(std::move(b));
                    lines.push_back(std::move(line));
                } else if (kind < 90) {
                    t.Type = model::TradeAction(model::TradeAction::kRefund);
                    t.CashDelta = -amount / 4;
                    t.BalanceDelta = t.MemberID == 0 ? 0 : amount / 4;
                } else if (kind < 93 && t.MemberID != 0) {
                    t.Type = model::TradeAction(model::TradeAction::kWithdrawal);
                    t.CashDelta = -amount / 2;
                    t.BalanceDelta = -amount / 2;
                } else if (kind < 96) {
                    t.Type = model::TradeAction(model::TradeAction::kTimesCardOpen);
                    t.CashDelta = amount;
                    t.CardDesc = "洗车卡 · 10次";
                } else {
                    t.Type = model::TradeAction(model::TradeAction::kTimesCardConsume);
                    t.CardDelta = -amount / 10;
                    t.CardDesc = "洗车卡 · 10次";
                }
                // (The seed's card uses carry a negative card value, which no
                // sale would be attributed with.)
                const bool sale = model::SupportsCommission(t) && model::ActualAmount(t) > 0;
                if ((sale || t.Type.IsReversal()) && rng() % 3 == 0) {
                    AttributeTrade(t, rng, attributed, commissions);
                }
                trades.push_back(std::move(t));
            }
            TL_CHECK(bench::InsertBatched(tx, bills, 500));
            TL_CHECK(bench::InsertBatched(tx, lines, 1000));
            TL_CHECK(bench::InsertBatched(tx, trades, 500));
            TL_CHECK(bench::InsertBatched(tx, attributed, 1000));
            TL_CHECK(bench::InsertBatched(tx, commissions, 500));
        }
        return Ok();
    });
}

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

bool Seeded(DB& db) {
    auto row = db.QueryRow("SELECT COUNT(*) FROM `trades`");
    return row && *row && (*row)->Get<int64_t>(0) == kTrades;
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
    if (kind == "mysql" || !Seeded(*e->db)) {
        std::printf("report_bench: seeding %s (%d members, %d trades)...\n", kind.c_str(), kMembers, kTrades);
        std::fflush(stdout);
        Check(Seed(*e->db, now));
    } else {
        // A file seeded by an earlier build gets this build's indexes.
        model::MigrateOptions options;
        options.initialPassword = "bench-pass-1";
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
    CacheDir() = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache" / kSeedKey;
    std::vector<std::string> engines = {"encrypted"};
    if (tt::MySQLTestDSN()) {
        engines.push_back("mysql");
    } else {
        std::printf("report_bench: MariaDB skipped (TELLAM_TEST_MYSQL_DSN is not set)\n");
    }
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
