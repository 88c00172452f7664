// The AI connector's tool calls as a client makes them, through the whole
// path: HTTP on the loopback endpoint, the key, JSON-RPC, the schema checks
// and the reader over the shop of shop_seed.h (100,000 members, 1,000,000
// trades) on the encrypted SQLite file. Four client threads call at once,
// each on a kept-alive connection of its own: `get_member` of a random
// member, `search_members` by the last four digits of a random member's
// phone, `list_trades` and `list_bills` of a random page of 50, once among
// the first three pages (what a client reads) and once among the first 200
// (the deep offsets), and `get_business_summary` of the last 30 and 366
// days. The p50 and p99 of each are printed beside their goals (p99 at most
// 5 ms for `get_member`, 10 ms for the search, 20 ms for the lists, 60 and
// 200 ms for the summaries). A tool not in this build is named and left out.
//
// TELLAM_BENCH_SHOP="members,trades" seeds a smaller shop (in a folder of its
// own) for a quick try; the default is the full one, shared with
// report_bench.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench_db.h"
#include "infra/connector/manager.h"
#include "infra/connector/tools.h"
#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "repository/bill/bill_repository.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "repository/points/point_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timescard/times_card_repository.h"
#include "repository/timescard/times_card_template_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "repository/trade/trade_repository.h"
#include "repository/withdrawal/withdrawal_repository.h"
#include "service/bill/bill_service.h"
#include "service/connector/connector_reader.h"
#include "service/member/member_level_service.h"
#include "service/member/member_service.h"
#include "service/points/points_service.h"
#include "service/report/business_summary_service.h"
#include "service/timescard/times_card_service.h"
#include "service/timescard/times_card_template_service.h"
#include "service/trade/trade_service.h"
#include "service/withdrawal/withdrawal_service.h"
#include "shop_seed.h"
#include "testing/free_port.h"
#include "testing/raw_http.h"

namespace {

using namespace tellam;
using json = nlohmann::json;

constexpr int kThreads = 4;
constexpr int kCallsPerThread = 250;
constexpr int kPageSize = 50;
constexpr const char* kKey = "tl_connector-bench-key";

void Check(const Status& s) { bench::Check(s, "connector_bench"); }

// The shop asked for by TELLAM_BENCH_SHOP, else the full one.
bench::ShopSize Shop() {
    bench::ShopSize size;
    if (const char* v = std::getenv("TELLAM_BENCH_SHOP"); v != nullptr && *v != '\0') {
        if (std::sscanf(v, "%d,%d", &size.members, &size.trades) != 2 || size.members < 1 ||
            size.trades < 1) {
            std::fprintf(stderr, "connector_bench: TELLAM_BENCH_SHOP must read \"members,trades\", not %s\n",
                         v);
            std::exit(2);
        }
    }
    return size;
}

// The endpoint serving the program's tools over the shop, on a free port.
struct Endpoint {
    bench::ShopSize shop;
    std::shared_ptr<platform::sql::DB> db;
    std::shared_ptr<infra::connector::Manager> manager;
    int port = 0;
};

std::filesystem::path& CacheRoot() {
    static std::filesystem::path dir;
    return dir;
}

std::shared_ptr<service::ConnectorReader> Reader(const std::shared_ptr<platform::sql::DB>& db) {
    const base::Clock& clock = base::SystemClock();
    auto members = repository::NewMemberRepository(db, clock);
    auto levels = repository::NewMemberLevelRepository(db, clock);
    auto bills = repository::NewBillRepository(db, clock);
    auto items = repository::NewConsumeItemRepository(db, clock);
    auto employees = repository::NewEmployeeRepository(db, clock);
    auto templates = repository::NewTimesCardTemplateRepository(db, clock);
    // The reads the measured tools make; the services only other tools
    // read through stay out.
    service::ConnectorServices s;
    s.members = service::NewMemberService(members, levels, bills, clock);
    s.levels = service::NewMemberLevelService(levels);
    s.bills = service::NewBillService(bills, members, items, nullptr, employees, nullptr, nullptr, clock);
    s.points = service::NewPointsService(repository::NewPointRepository(db, clock));
    auto withdrawals = repository::NewWithdrawalRepository(db, clock);
    auto trades = repository::NewTradeRepository(db);
    s.trades = service::NewTradeService(trades);
    s.withdrawals = service::NewWithdrawalService(withdrawals, members);
    s.summary = service::NewBusinessSummaryService(bills, repository::NewRechargeRepository(db, clock), withdrawals,
                                                   trades, members);
    service::TimesCardService::Deps cards;
    cards.cards = repository::NewTimesCardRepository(db, clock);
    cards.templates = templates;
    cards.bills = bills;
    cards.items = items;
    cards.members = members;
    cards.employees = employees;
    s.times = service::NewTimesCardService(std::move(cards), clock);
    s.timesTemplates = service::NewTimesCardTemplateService(templates, items);
    return service::NewConnectorReader(std::move(s), clock);
}

Endpoint& Get() {
    static std::unique_ptr<Endpoint> e;
    if (e) return *e;
    e = std::make_unique<Endpoint>();
    e->shop = Shop();
    const bench::ShopSize full;
    const bool isFull = e->shop.members == full.members && e->shop.trades == full.trades;
    const std::filesystem::path dir =
        CacheRoot() / (isFull ? std::string(bench::kShopSeedKey)
                              : fmt::format("shop-{}-{}", e->shop.members, e->shop.trades));
    std::filesystem::create_directories(dir);
    e->db = bench::OpenBenchDB("encrypted", dir, "connector_bench").db;
    if (!bench::ShopSeeded(*e->db, e->shop)) {
        std::printf("connector_bench: seeding %d members, %d trades...\n", e->shop.members, e->shop.trades);
        std::fflush(stdout);
        Check(bench::SeedShop(*e->db, std::chrono::system_clock::now(), e->shop));
    } else {
        model::MigrateOptions options;
        options.initialPassword = bench::kShopPassword;
        Check(model::AutoMigrate(*e->db, infra::logger::NewDiscard(), base::SystemClock(), options));
    }
    infra::database::Optimize(*e->db, *infra::logger::NewDiscard());

    infra::connector::ManagerOptions o;
    o.clock = &base::SystemClock();
    e->manager = std::make_shared<infra::connector::Manager>(infra::logger::NewDiscard(), std::move(o));
    e->manager->SetReader(Reader(e->db));
    e->manager->SetAccess([] { return Ok(); });
    e->port = tellam::testing::FreeLoopbackPort();
    const auto st = e->manager->Apply({true, e->port, kKey});
    if (!st.Running) Check(Fail(fmt::format("connector did not start: {} {}", st.ErrorCode, st.LastError)));
    return *e;
}

// A client thread's kept-alive connection, remade when the server closes it.
class Client {
public:
    explicit Client(int port) : port_(port) {}

    // One tool call that must succeed: a failed call measures nothing worth
    // knowing.
    [[nodiscard]] Status Call(const std::string& tool, const json& arguments) {
        const std::string body = json{{"jsonrpc", "2.0"},
                                      {"id", ++id_},
                                      {"method", "tools/call"},
                                      {"params", {{"name", tool}, {"arguments", arguments}}}}
                                     .dump();
        const std::string request = fmt::format(
            "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nAuthorization: Bearer {}\r\n"
            "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
            port_, kKey, body.size(), body);
        std::optional<tellam::testing::Answer> a;
        for (int attempt = 0; attempt < 2 && !a; ++attempt) {
            if (!conn_ || !conn_->Connected()) conn_ = std::make_unique<tellam::testing::RawClient>(port_);
            if (conn_->Send(request)) a = conn_->Read();
            if (!a) conn_.reset();
            if (a && a->Header("Connection") == "close") conn_.reset();
        }
        if (!a || a->status != 200) return Fail(fmt::format("{}: no answer", tool));
        const json r = json::parse(a->body, nullptr, false);
        if (!r.contains("result") || r["result"].value("isError", false)) {
            return Fail(fmt::format("{} failed: {}", tool, a->body.substr(0, 300)));
        }
        benchmark::DoNotOptimize(r);
        return Ok();
    }

private:
    int port_;
    int64_t id_ = 0;
    std::unique_ptr<tellam::testing::RawClient> conn_;
};

struct Call {
    std::string tool;
    double goalP99Ms;
    std::function<json(std::mt19937&, const bench::ShopSize&)> arguments;
    std::string variant;  // set when one tool is measured over two kinds of arguments

    std::string Name() const { return tool + (variant.empty() ? "" : "/" + variant) + "/encrypted"; }
};

// The `days` local days up to today, as a summary's window: the seeded
// ledger ends at the moment the shop was made.
json LastDays(int days) {
    auto day = [](std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        return fmt::format("{:04d}-{:02d}-{:02d}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    };
    const std::time_t now = std::time(nullptr);
    return json{{"startDate", day(now - static_cast<std::time_t>(days - 1) * 86400)}, {"endDate", day(now)}};
}

// One of the first `upTo` pages of about `rows` rows. A client reading the
// ledger asks for its first few pages; the first 200 are the deep end of the
// recent ledger, whose offsets cost the most.
int64_t RandomPage(std::mt19937& rng, int64_t rows, int64_t upTo) {
    const int64_t pages = std::clamp<int64_t>(rows / kPageSize, 1, upTo);
    return 1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(pages));
}

constexpr int64_t kFirstPages = 3;
constexpr int64_t kDeepPages = 200;

std::vector<Call> Calls() {
    return {
        {"get_member", 5.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             return json{{"id", 1 + rng() % static_cast<uint32_t>(shop.members)}};
         },
         ""},
        // The last four digits of a phone: the search a counter makes most.
        {"search_members", 10.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             const uint32_t member = 1 + rng() % static_cast<uint32_t>(shop.members);
             return json{{"keyword", fmt::format("{:04d}", member % 10000)}};
         },
         ""},
        {"list_trades", 20.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             return json{{"page", RandomPage(rng, shop.trades, kFirstPages)}, {"pageSize", kPageSize}};
         },
         "first-pages"},
        {"list_trades", 20.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             return json{{"page", RandomPage(rng, shop.trades, kDeepPages)}, {"pageSize", kPageSize}};
         },
         "deep-pages"},
        {"list_bills", 20.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             return json{{"page", RandomPage(rng, shop.trades * 6 / 10, kFirstPages)}, {"pageSize", kPageSize}};
         },
         "first-pages"},
        {"list_bills", 20.0,
         [](std::mt19937& rng, const bench::ShopSize& shop) {
             return json{{"page", RandomPage(rng, shop.trades * 6 / 10, kDeepPages)}, {"pageSize", kPageSize}};
         },
         "deep-pages"},
        // The shop's figures of the last month, and of the longest window a
        // client may ask for.
        {"get_business_summary", 60.0, [](std::mt19937&, const bench::ShopSize&) { return LastDays(30); }, "30days"},
        {"get_business_summary", 200.0, [](std::mt19937&, const bench::ShopSize&) { return LastDays(366); },
         "366days"},
    };
}

std::mutex samplesMu;
std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

void ToolBench(benchmark::State& state, const Call& call) {
    Endpoint& e = Get();
    Client client(e.port);
    std::mt19937 rng(17 + static_cast<unsigned>(state.thread_index()));
    // Failures end this thread's run with the reason; the other threads go on.
    static thread_local std::string failure;
    auto fail = [&](const Status& st) {
        failure = st.error().Text();
        state.SkipWithError(failure.c_str());
    };
    for (int i = 0; i < 3; ++i) {  // warm the pages and the pool
        if (auto st = client.Call(call.tool, call.arguments(rng, e.shop)); !st) {
            fail(st);
            break;
        }
    }
    std::vector<double> mine;
    mine.reserve(kCallsPerThread);
    for (auto _ : state) {
        const json args = call.arguments(rng, e.shop);
        const auto t0 = std::chrono::steady_clock::now();
        const Status st = client.Call(call.tool, args);
        const auto t1 = std::chrono::steady_clock::now();
        if (!st) {
            fail(st);
            break;
        }
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::lock_guard lock(samplesMu);
    auto& all = Samples()[call.Name()];
    all.insert(all.end(), mine.begin(), mine.end());
}

}  // namespace

int main(int argc, char** argv) {
    // The cache sits beside the benchmark programs, as report_bench's does.
    CacheRoot() = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache";
    const std::set<std::string> served = [] {
        std::set<std::string> names;
        for (const auto& t : infra::connector::Tools()) names.insert(t.name);
        return names;
    }();
    std::vector<Call> calls;
    for (auto& c : Calls()) {
        if (served.count(c.tool) == 0) {
            std::printf("connector_bench: %s is not in this build, left out\n", c.tool.c_str());
            continue;
        }
        calls.push_back(std::move(c));
    }
    // Made before the client threads start: they only share it.
    if (!calls.empty()) Get();
    for (const Call& c : calls) {
        benchmark::RegisterBenchmark(c.Name().c_str(), ToolBench, c)
            ->Threads(kThreads)
            ->Iterations(kCallsPerThread)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const Call& c : calls) {
        if (Samples().count(c.Name()) == 0) continue;  // filtered out
        bench::PrintPercentiles("connector tools/call, 4 client threads", {c.Name()}, Samples(),
                                c.goalP99Ms);
    }
    if (!calls.empty()) Get().manager->Stop();
    benchmark::Shutdown();
    return 0;
}
