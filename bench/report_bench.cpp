// The reports over a shop of 100,000 members and 1,000,000 trades spread
// over three years (recharges, checkouts with their bills and lines,
// refunds, withdrawals, card openings and uses, in every channel): the
// dashboard, the cash and balance statistics with their member pages over
// the default 30 days and with a keyword, the business summary of one month
// and its item sales; the 366-day ranges are printed beside them. Runs on
// the encrypted SQLite file (kept seeded in "bench-cache/reports") and, when
// TELLAM_TEST_MYSQL_DSN is set (scripts/with-mariadb), on MariaDB. The p50
// and p99 of every report are printed at the end; the goal is at most 50 ms
// on encrypted SQLite.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/clock.h"
#include "bench_db.h"
#include "infra/logger/logger.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/dates.h"
#include "model/member.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/report/balance_stats_service.h"
#include "service/report/business_summary_service.h"
#include "service/report/cash_stats_service.h"
#include "service/report/dashboard_service.h"
#include "testing/mysql_test_db.h"

namespace {

using namespace tellam;
namespace tt = tellam::testing;
using platform::sql::DB;
using platform::sql::Tx;

constexpr int kMembers = 100'000;
constexpr int kTrades = 1'000'000;
constexpr int kRuns = 50;
constexpr double kGoalP99Ms = 50.0;
constexpr const char* kChannels[] = {"cash", "wechat", "alipay", "bank", ""};

void Check(const Status& s) { bench::Check(s, "report_bench"); }

// The ledger ends now, so that the default 30 days and the dashboard's day
// hold their share of it.
Status Seed(DB& db, model::TimePoint now) {
    model::MigrateOptions options;
    options.initial_password = "bench-pass-1";
    TL_CHECK(model::AutoMigrate(db, infra::logger::NewDiscard(), options));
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

        constexpr int kChunk = 50'000;
        uint64_t billID = 0;
        for (int first = 0; first < kTrades; first += kChunk) {
            std::vector<model::Bill> bills;
            std::vector<model::BillItem> lines;
            std::vector<model::Trade> trades;
            for (int i = first; i < first + kChunk && i < kTrades; ++i) {
                model::Trade t;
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
                trades.push_back(std::move(t));
            }
            TL_CHECK(bench::InsertBatched(tx, bills, 500));
            TL_CHECK(bench::InsertBatched(tx, lines, 1000));
            TL_CHECK(bench::InsertBatched(tx, trades, 500));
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
        options.initial_password = "bench-pass-1";
        Check(model::AutoMigrate(*e->db, infra::logger::NewDiscard(), options));
    }
    const base::Clock& clock = base::SystemClock();
    auto trades = repository::NewTradeRepository(e->db);
    auto bills = repository::NewBillRepository(e->db, clock);
    auto members = repository::NewMemberRepository(e->db, clock);
    e->dashboard = service::NewDashboardService(trades, bills, members);
    e->cash = service::NewCashStatsService(trades);
    e->balance = service::NewBalanceStatsService(trades, members);
    e->summary = service::NewBusinessSummaryService(bills, repository::NewRechargeRepository(e->db, clock),
                                                    repository::NewWithdrawalRepository(e->db, clock), trades, members);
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
             service::CashStatsMemberQuery q;
             q.Keyword = "1300001";
             return Drop(e.cash->MemberPage(q, now));
         }},
        {"balance summary 30d", [now](Engine& e) { return Drop(e.balance->Summary({}, now)); }},
        {"balance members 30d", [now](Engine& e) { return Drop(e.balance->MemberPage({}, now)); }},
        {"balance members 30d keyword",
         [now](Engine& e) {
             service::BalanceStatsMemberQuery q;
             q.Keyword = "会员12";
             return Drop(e.balance->MemberPage(q, now));
         }},
        {"business summary month",
         [=](Engine& e) { return Drop(e.summary->Summary({monthStart, monthEnd})); }},
        {"item sales month", [=](Engine& e) { return Drop(e.summary->ItemSales({monthStart, monthEnd}, 20)); }},
        {"cash summary 366d",
         [=](Engine& e) { return Drop(e.cash->Summary({yearAgo, today}, now)); }},
        {"balance summary 366d",
         [=](Engine& e) { return Drop(e.balance->Summary({yearAgo, today}, now)); }},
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
    CacheDir() = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache" / "reports";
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
