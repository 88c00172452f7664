// The reports through the bridge, after a day of the till made through the
// bound services, as the pages make their calls, on both engines.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/migrated_database.h"
#include "testing/mysql_test_db.h"
#include "testing/program_mysql.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;
using testing::Engine;

// Both runs stamp their records at the same instant, so that what the
// reports answer can be compared whole across the engines.
constexpr const char* kFixedNow = "--test-clock=2026-03-02T10:00:00+08:00";

// Starts a program on `engine` with the fixed clock; `mysql` keeps the
// program's MySQL database while it runs.
void StartOn(Engine engine, BridgedProgram& p, std::unique_ptr<testing::ProgramMySQL>& mysql) {
    if (engine == Engine::MySQL) {
        auto db = testing::ProgramMySQL::Create();
        ASSERT_TRUE(db) << db.error().Text();
        mysql = std::move(*db);
    }
    ASSERT_TRUE(p.Start({kFixedNow}));
}

// The day of the till (recharges in cash and by another channel with a
// gift, a balance-and-channel checkout, a walk-in checkout, a partial
// refund and a withdrawal), then the reports the pages ask for, checked
// against each other and against the ledger. The answers, by report.
json TheDayAndItsReports(BridgedProgram& p) {
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p.Ok("MemberLevel", "Save", json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
    const json level = p.Ok("MemberLevel", "List")[0]["id"];
    const json a = p.Ok("Member", "Create", json::array({{{"nickname", "张三"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
    const json b = p.Ok("Member", "Create", json::array({{{"nickname", "李四"}, {"phone", "13800002222"}, {"levelId", level}}}))["id"];
    p.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 5000}, {"sort", 0}}}));
    const json item = p.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];

    p.Ok("Recharge", "Create", json::array({{{"memberId", a}, {"rechargeAmt", 20000}, {"giftAmt", 2000}, {"payChannel", "cash"}}}));
    p.Ok("Recharge", "Create", json::array({{{"memberId", b}, {"rechargeAmt", 10000}, {"payChannel", "wechat"}}}));
    const json bill = p.Ok("Bill", "Checkout", json::array({{{"memberId", a}, {"items", json::array({{{"itemId", item}}})},
                                                             {"cashPay", 1000}, {"payChannel", "alipay"}}}));
    p.Ok("Bill", "Checkout", json::array({{{"memberId", 0}, {"items", json::array({{{"itemId", item}}})},
                                          {"cashPay", 5000}, {"payChannel", "bank"}}}));
    p.Ok("Bill", "Refund", json::array({{{"id", bill["id"]}, {"refundBalance", 1000}, {"refundCash", 500}}}));
    p.Ok("Withdrawal", "Create", json::array({{{"memberId", b}, {"deductAmt", 3000}, {"cashAmt", 2500}, {"payChannel", "cash"}}}));

    // The ledger itself.
    const json trades = p.Ok("Trade", "List", json::array({{{"pageSize", 100}}}))["list"];
    std::map<std::string, int64_t> byChannel;
    int64_t income = 0, expense = 0, balance = 0;
    for (const auto& t : trades) {
        const int64_t cash = t["cashDelta"];
        if (cash > 0) income += cash;
        if (cash < 0) expense -= cash;
        if (cash != 0) byChannel[t["payChannel"]] += cash;
        balance += t["balanceDelta"].get<int64_t>();
    }

    const json dashboard = p.Ok("Dashboard", "Summary");
    const json cash = p.Ok("CashStats", "Summary", json::array({json::object()}));
    EXPECT_EQ(cash["income"], income);
    EXPECT_EQ(cash["expense"], expense);
    EXPECT_EQ(dashboard["cashByChannel"].size(), cash["channels"].size());
    if (dashboard["cashByChannel"].size() != cash["channels"].size()) return {};
    for (size_t i = 0; i < cash["channels"].size(); ++i) {
        const std::string channel = cash["channels"][i]["channel"];
        EXPECT_EQ(dashboard["cashByChannel"][i]["payChannel"], channel);
        EXPECT_EQ(dashboard["cashByChannel"][i]["cashDelta"], cash["channels"][i]["net"]) << channel;
        EXPECT_EQ(cash["channels"][i]["net"], byChannel[channel]) << channel;
    }
    EXPECT_EQ(cash["guest"]["income"], 5000);

    const json stats = p.Ok("BalanceStats", "Summary", json::array({json::object()}));
    EXPECT_EQ(stats["netChange"], balance);
    EXPECT_EQ(stats["closingBalance"], stats["currentTotalBalance"]);
    EXPECT_EQ(stats["reconciled"], true);
    const json page = p.Ok("BalanceStats", "MemberPage", json::array({{{"keyword", "#" + a.dump()}}}));
    EXPECT_EQ(page["total"], 1);

    const json cashMembers = p.Ok("CashStats", "MemberPage", json::array({json::object()}));
    int64_t memberIncome = 0;
    for (const auto& row : cashMembers["list"]) memberIncome += row["income"].get<int64_t>();
    EXPECT_EQ(memberIncome + cash["guest"]["income"].get<int64_t>(), income) << "members and walk-ins make the total";

    return {{"dashboard", dashboard},
            {"cashSummary", cash},
            {"cashMembers", cashMembers},
            {"balanceSummary", stats},
            {"balanceMembers", p.Ok("BalanceStats", "MemberPage", json::array({json::object()}))},
            {"balanceMember", page}};
}

class ProgramReports : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::MySQL) TL_SKIP_WITHOUT_MYSQL();
        StartOn(GetParam(), p_, mysql_);
    }

    std::unique_ptr<testing::ProgramMySQL> mysql_;
    BridgedProgram p_;
};

TEST_P(ProgramReports, TheDashboardAndBothStatisticsAgreeWithTheDaysLedger) {
    const json answers = TheDayAndItsReports(p_);
    ASSERT_FALSE(HasFailure());

    // A range over 366 days is refused by the rule, whatever the screen.
    EXPECT_EQ(p_.Err("CashStats", "Summary", json::array({{{"startDate", "2024-01-01"}, {"endDate", "2025-02-04"}}}))["message"],
              "统计范围最长 366 天");

    // A cashier keeps the home page and is refused both statistics.
    p_.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    p_.Ok("Admin", "Logout");
    p_.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    EXPECT_EQ(p_.Ok("Dashboard", "Summary"), answers["dashboard"]);
    for (const char* service : {"CashStats", "BalanceStats"}) {
        for (const char* method : {"Summary", "MemberPage"}) {
            EXPECT_EQ(p_.Err(service, method, json::array({json::object()}))["message"], "仅店长可使用该功能")
                << service << "." << method;
        }
    }
}

TL_INSTANTIATE_FOR_ENGINES(ProgramReports);

// The same day on either engine gives the pages the same text, ids and
// times included: both runs number their rows from 1 and stand at one
// instant.
TEST(ProgramReportsAcrossEngines, TheSameDayGivesTheSameAnswersOnBothEngines) {
    TL_SKIP_WITHOUT_MYSQL();
    std::map<Engine, json> answers;
    for (Engine engine : {Engine::SQLite, Engine::MySQL}) {
        std::unique_ptr<testing::ProgramMySQL> mysql;
        BridgedProgram p;
        StartOn(engine, p, mysql);
        ASSERT_FALSE(HasFailure());
        answers[engine] = TheDayAndItsReports(p);
        ASSERT_FALSE(HasFailure()) << testing::EngineName(engine);
    }
    for (const auto& [report, onSQLite] : answers[Engine::SQLite].items()) {
        EXPECT_EQ(onSQLite.dump(), answers[Engine::MySQL][report].dump()) << report;
    }
}

}  // namespace
}  // namespace tellam::app
