// The phone API as eight phones use it at once: the phone web server in
// this process on 127.0.0.1, and eight client threads, each with its own
// kept-alive connection and its own session, over the seeded shop of
// bench_shop.h (100,000 members, 1,000,000 bills). Two routes are timed
// from the client's side: the member search by the last four digits of a
// phone, and a checkout of two items paid from the balance. Runs on the
// encrypted SQLite file and, when TELLAM_TEST_MYSQL_DSN is set
// (scripts/with-mariadb), on MariaDB; at the end the p50 and p99 of each are
// printed beside the goals (p99 at most 15 ms and 25 ms on encrypted SQLite).
// The checkout is also timed for one phone alone, whose figure set beside
// the service's own (bench/checkout_bench.cpp) is what the phone's path adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "bench_db.h"
#include "bench_shop.h"
#include "infra/database/database.h"
#include "infra/logger/logger.h"
#include "infra/mobileweb/server.h"
#include "testing/free_port.h"
#include "testing/mysql_test_db.h"
#include "testing/phone_stack.h"
#include "testing/temp_config.h"

namespace {

using namespace tellam;
namespace tt = tellam::testing;
using json = nlohmann::json;

constexpr int kPhones = 8;
constexpr int kRequestsPerPhone = 250;
constexpr double kSearchGoalP99Ms = 15.0;
constexpr double kCheckoutGoalP99Ms = 25.0;
constexpr const char* kUser = "benchphone";
constexpr const char* kPassword = "bench-phone-1";

void Check(const Status& s) { bench::Check(s, "phone_bench"); }

std::filesystem::path& CacheDir() {
    static std::filesystem::path dir;
    return dir;
}

// One engine's shop behind a running phone web server.
struct Shop {
    std::shared_ptr<platform::sql::DB> db;
    std::unique_ptr<tt::MySQLTestDatabase> mysql;
    std::unique_ptr<tt::TempConfig> config;
    std::unique_ptr<tt::PhoneStack> stack;
    std::shared_ptr<infra::mobileweb::Server> server;
    int port = 0;
};

Shop& Open(const std::string& kind) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<Shop>> shops;
    std::lock_guard lock(mu);
    auto& s = shops[kind];
    if (s) return *s;
    s = std::make_unique<Shop>();
    auto opened = bench::OpenShop(kind, CacheDir(), "phone_bench");
    s->db = std::move(opened.db);
    s->mysql = std::move(opened.mysql);
    s->config = std::make_unique<tt::TempConfig>();
    s->stack = std::make_unique<tt::PhoneStack>(s->db, base::SystemClock(), s->config->cfg);
    if (auto a = s->stack->adminRepo->FindByUsername(kUser); !a || !*a) {
        s->stack->AddAccount(kUser, kPassword, "cashier");
    }
    infra::mobileweb::ServerOptions o;
    o.host = "127.0.0.1";
    o.lanAddress = "127.0.0.1";
    s->server = infra::mobileweb::New(infra::logger::NewDiscard(), [](std::string, std::function<void()>) {}, o);
    controller::BindRoutes(s->server->API(), s->stack->deps);
    s->server->OpenAPI();  // the database is ready: no start to wait for
    s->port = tt::FreeLoopbackPort();
    if (!s->server->Apply({true, s->port}).Running) Check(Fail("phone server did not start"));
    return *s;
}

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}
std::mutex samplesMu;

// The commits of each checkout run and the checkouts they held (warm-up
// included), by engine: on SQLite the checkouts waiting for the write lock
// share commits.
struct Commits {
    platform::sql::CheckpointStats before;
    int64_t checkouts = 0, commits = 0, pages = 0;
};
std::map<std::string, Commits>& CommitsOf() {
    static std::map<std::string, Commits> commits;
    return commits;
}

// A phone: its kept-alive connection and its session.
struct Phone {
    httplib::Client client;
    httplib::Headers headers;

    explicit Phone(int port) : client("127.0.0.1", port) {
        client.set_keep_alive(true);
        // The client writes a request's head and body apart; with Nagle's
        // rule the body would wait for the server's delayed ack (40 ms),
        // which a phone's browser, sending both at once, never waits for.
        client.set_tcp_nodelay(true);
        // One after another: logins at once from one address and name are
        // held to the limiter's five.
        static std::mutex loginMu;
        std::lock_guard lock(loginMu);
        auto r = client.Post("/api/mobile/auth/login", json{{"username", kUser}, {"password", kPassword}}.dump(),
                             "application/json");
        if (!r) Check(Fail("phone login: " + httplib::to_string(r.error())));
        if (r->status != 200) Check(Fail(fmt::format("phone login: {} {}", r->status, r->body)));
        const std::string c = r->get_header_value("Set-Cookie");
        headers = {{"Cookie", c.substr(0, c.find(';'))}};
    }
};

std::string LastFour(std::mt19937& rng) {
    return fmt::format("{:04d}", (1 + rng() % bench::kMembers) % 10000);
}

std::string Cart(std::mt19937& rng) {
    return json{{"memberId", 1 + rng() % bench::kMembers},
                {"items", json::array({{{"itemId", 1 + rng() % bench::kItems}, {"quantity", 1 + rng() % 3}},
                                       {{"itemId", 1 + rng() % bench::kItems}}})}}
        .dump();
}

enum class Route { Search, Checkout };

void PhoneBench(benchmark::State& state, std::string kind, std::string name, Route route) {
    Shop& shop = Open(kind);
    Phone phone(shop.port);
    std::mt19937 rng(42 + static_cast<unsigned>(state.thread_index()));
    const auto send = [&] {
        if (route == Route::Search) {
            return phone.client.Get("/api/mobile/members?keyword=" + LastFour(rng), phone.headers);
        }
        return phone.client.Post("/api/mobile/bills/checkout", phone.headers, Cart(rng), "application/json");
    };
    if (route == Route::Checkout && state.thread_index() == 0) {
        std::lock_guard lock(samplesMu);
        CommitsOf()[name].before = shop.db->Checkpoints();
    }
    // The connection and the session warm before the clock runs.
    for (int i = 0; i < 5; ++i) send();
    std::vector<double> mine;
    mine.reserve(kRequestsPerPhone);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = send();
        auto t1 = std::chrono::steady_clock::now();
        if (!r || r->status != 200) {
            state.SkipWithError(r ? ("status " + std::to_string(r->status) + ": " + r->body).c_str() : "no answer");
            break;
        }
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::lock_guard lock(samplesMu);
    auto& all = Samples()[name];
    all.insert(all.end(), mine.begin(), mine.end());
    if (route == Route::Checkout) {
        auto& c = CommitsOf()[name];
        c.checkouts += 5 + static_cast<int64_t>(mine.size());
        const auto now = shop.db->Checkpoints();
        c.commits = std::max(c.commits, now.commits - c.before.commits);
        c.pages = std::max(c.pages, now.loggedPages - c.before.loggedPages);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CacheDir() = std::filesystem::absolute(std::filesystem::path(argv[0])).parent_path() / "bench-cache";
    const std::vector<std::string> engines = bench::BenchEngines("phone_bench");
    std::vector<std::string> searches, checkouts, alone;
    for (const auto& engine : engines) {
        for (auto [route, list, label, phones] :
             {std::tuple{Route::Search, &searches, "phone_member_search", kPhones},
              std::tuple{Route::Checkout, &checkouts, "phone_checkout", kPhones},
              std::tuple{Route::Checkout, &alone, "phone_checkout_alone", 1}}) {
            std::string name = std::string(label) + "/" + engine;
            list->push_back(name);
            benchmark::RegisterBenchmark(name.c_str(), PhoneBench, engine, name, route)
                ->Unit(benchmark::kMillisecond)
                ->Threads(phones)
                ->Iterations(phones == 1 ? kRequestsPerPhone * 4 : kRequestsPerPhone)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    bench::PrintPercentiles("member search by last four digits, 8 phones", searches, Samples(), kSearchGoalP99Ms);
    bench::PrintPercentiles("balance checkout of two items, 8 phones", checkouts, Samples(), kCheckoutGoalP99Ms);
    bench::PrintPercentiles("the same checkout, one phone alone", alone, Samples(), kCheckoutGoalP99Ms);
    for (const auto& [name, c] : CommitsOf()) {
        if (c.commits <= 0 || c.checkouts <= 0) continue;
        std::printf("%-44s %.2f checkouts per commit, %.1f log pages per checkout\n", name.c_str(),
                    static_cast<double>(c.checkouts) / static_cast<double>(c.commits),
                    static_cast<double>(c.pages) / static_cast<double>(c.checkouts));
    }
    benchmark::Shutdown();
    return 0;
}
