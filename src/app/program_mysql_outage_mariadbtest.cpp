// The real program on a MySQL server that stops answering or goes away. The
// tests freeze and stop the server, so they run under a MariaDB server of
// their own (scripts/with-mariadb names its process in TELLAM_TEST_MYSQL_PID).
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_mysql.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kUnreachable = "无法连接数据库服务器";
constexpr const char* kAllInUse = "数据库连接都在使用中";
constexpr const char* kNoneFree = "等待空闲数据库连接超时";

std::string Message(const json& answer) {
    if (!answer.is_object() || !answer.contains("error")) return "";
    return answer["error"].value("message", "");
}

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the process has ended (a zombie of the script that started it
// counts as ended).
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

class ProgramMySQLOutage : public ::testing::Test {
protected:
    void SetUp() override {
        TL_SKIP_WITHOUT_MYSQL();
        const char* pid = std::getenv("TELLAM_TEST_MYSQL_PID");
        if (pid == nullptr || std::atoi(pid) <= 0) GTEST_SKIP() << "no MariaDB server of these tests' own";
        server_ = static_cast<pid_t>(std::atoi(pid));
        auto db = testing::ProgramMySQL::Create();
        ASSERT_TRUE(db) << db.error().Text();
        db_ = std::move(*db);
        ASSERT_TRUE(p_.Start());
        p_.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
        p_.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 4000}}}));
        item_ = p_.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"].get<uint64_t>();
    }
    void TearDown() override {
        if (server_ > 0) ::kill(server_, SIGCONT);
    }

    json Checkout() {
        return p_.Call("Bill", "Checkout",
                       json::array({{{"memberId", 0},
                                     {"items", json::array({{{"itemId", item_}, {"quantity", 1}}})},
                                     {"cashPay", 4000},
                                     {"payChannel", "cash"}}}));
    }

    pid_t server_ = 0;
    std::unique_ptr<testing::ProgramMySQL> db_;
    testing::BridgedProgram p_;
    uint64_t item_ = 0;
};

// Thirty checkouts meet a frozen server. No more of them wait for it than
// the pool has connections and waiting places, the rest are refused at once,
// so a call that needs no database is still answered while they wait; those
// that wait fail within seconds with the server named as the cause, and so
// does a call that comes while it stays frozen. Once the server runs again,
// so do the calls.
TEST_F(ProgramMySQLOutage, AFrozenServerFailsCallsWithinSecondsAndLeavesRoomForCallsWithoutIt) {
    ASSERT_EQ(::kill(server_, SIGSTOP), 0);
    // Each checkout's answer and how long it took.
    using Timed = std::pair<json, Clock::duration>;
    std::vector<std::future<Timed>> checkouts;
    for (int i = 0; i < 30; ++i) {
        checkouts.push_back(std::async(std::launch::async, [this] {
            const auto start = Clock::now();
            json answer = Checkout();
            return Timed{std::move(answer), Clock::now() - start};
        }));
    }

    // The refused ones answer first (at least those beyond the pool's ten
    // connections and ten waiting places): then the database holds all the
    // callers it may.
    std::vector<bool> answered(checkouts.size(), false);
    size_t refused = 0;
    const auto deadline = Clock::now() + 30s;
    while (refused < 10 && Clock::now() < deadline) {
        for (size_t i = 0; i < checkouts.size(); ++i) {
            if (answered[i] || checkouts[i].wait_for(10ms) != std::future_status::ready) continue;
            answered[i] = true;
            const std::string why = Message(checkouts[i].get().first);
            if (Holds(why, kAllInUse)) ++refused;
            else ADD_FAILURE() << "a checkout answered before its wait was over: " << why;
        }
    }
    ASSERT_GE(refused, 10u) << "the checkouts beyond the connections and their waiting places";

    const json update = p_.Call("Settings", "GetUpdateSettings");
    EXPECT_TRUE(update.contains("result")) << update.dump();
    size_t waiting = 0;
    for (size_t i = 0; i < checkouts.size(); ++i) {
        if (!answered[i] && checkouts[i].wait_for(0s) != std::future_status::ready) ++waiting;
    }
    EXPECT_GT(waiting, 0u) << "the call without the database was answered while checkouts still waited";

    for (size_t i = 0; i < checkouts.size(); ++i) {
        if (answered[i]) continue;
        const auto [answer, took] = checkouts[i].get();
        const std::string why = Message(answer);
        EXPECT_TRUE(Holds(why, kUnreachable) || Holds(why, kNoneFree) || Holds(why, kAllInUse)) << answer.dump();
        EXPECT_LT(took, 5s) << why;
    }
    const auto asked = Clock::now();
    const std::string info = Message(p_.Call("Admin", "GetInfo"));
    EXPECT_LT(Clock::now() - asked, 5s);
    EXPECT_TRUE(Holds(info, kUnreachable)) << info;

    ASSERT_EQ(::kill(server_, SIGCONT), 0);
    json back;
    const auto patience = Clock::now() + 30s;
    do {
        back = p_.Call("Admin", "GetInfo");
    } while (!back.contains("result") && Clock::now() < patience);
    EXPECT_EQ(back["result"]["username"], "admin") << back.dump();
    EXPECT_TRUE(Checkout().contains("result"));
}

// The server goes away for good while the program runs: reads and
// checkouts answer that the server cannot be reached, never that the
// database is busy.
TEST_F(ProgramMySQLOutage, AStoppedServerIsAnsweredAsUnreachable) {
    ASSERT_TRUE(Checkout().contains("result"));
    ASSERT_EQ(::kill(server_, SIGTERM), 0);
    const auto deadline = Clock::now() + 60s;
    while (!Ended(server_) && Clock::now() < deadline) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Ended(server_)) << "the server did not stop";
    server_ = 0;  // nothing left to resume
    // The idle connections learn it on use, new ones are refused.
    for (int round = 0; round < 3; ++round) {
        for (const json& answer :
             {Checkout(), p_.Call("Admin", "GetInfo"), p_.Call("Bill", "List", json::array({json::object()}))}) {
            const std::string why = Message(answer);
            EXPECT_TRUE(Holds(why, kUnreachable)) << answer.dump();
            EXPECT_FALSE(Holds(why, "数据库正忙")) << why;
        }
    }
}

}  // namespace
}  // namespace tellam::app
