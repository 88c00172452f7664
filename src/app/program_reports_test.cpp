// The reports through the bridge, after a day of the till made through the
// bound services, as the pages make their calls.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

TEST(ProgramReports, TheDashboardAndBothStatisticsAgreeWithTheDaysLedger) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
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
    ASSERT_EQ(dashboard["cashByChannel"].size(), cash["channels"].size());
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

    // A range over 366 days is refused by the rule, whatever the screen.
    EXPECT_EQ(p.Err("CashStats", "Summary", json::array({{{"startDate", "2024-01-01"}, {"endDate", "2025-02-04"}}}))["message"],
              "统计范围最长 366 天");

    // A cashier keeps the home page and is refused both statistics.
    p.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    p.Ok("Admin", "Logout");
    p.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    EXPECT_EQ(p.Ok("Dashboard", "Summary")["cashByChannel"], dashboard["cashByChannel"]);
    for (const char* service : {"CashStats", "BalanceStats"}) {
        for (const char* method : {"Summary", "MemberPage"}) {
            EXPECT_EQ(p.Err(service, method, json::array({json::object()}))["message"], "仅店长可使用该功能")
                << service << "." << method;
        }
    }
}

}  // namespace
}  // namespace tellam::app
