// The commission statistics through the bridge, after commissions were saved
// on the till's trades and one sale was partly refunded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

// Books two equal sales with a shared commission, refunds part of one, and checks that the
// summary, the employee detail and the pending list agree with each other. The order matters:
// commissions are saved on both sales first, and the refund follows, so its reversal has to be
// derived from a commission already stored. A third employee without trades shows how empty rows
// are reported. At the end a cashier logs in and is refused the methods tried.
TEST(ProgramCommissionStats, TheSummaryAddsUpAndOnlyManagersGetIt) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    p.Ok("ConsumeItem", "Create", json::array({{{"name", "洗车"}, {"normalPrice", 10000}}}));
    const json item = p.Ok("ConsumeItem", "List", json::array({json::object()}))["list"][0]["id"];
    for (const char* name : {"张三", "李四", "王五"}) p.Ok("Employee", "Create", json::array({{{"name", name}}}));
    // Keyed by name, so the test does not depend on the order in which the list returns the
    // employees.
    std::map<std::string, uint64_t> staff;
    const json employees = p.Ok("Employee", "List", json::array({json::object()}));
    for (const auto& e : employees["list"]) staff[e["name"].get<std::string>()] = e["id"].get<uint64_t>();
    ASSERT_EQ(staff.size(), 3u);
    const uint64_t zhang = staff["张三"], li = staff["李四"];

    auto checkout = [&] {
        return p.Ok("Bill", "Checkout", json::array({{{"memberId", 0},
                                                      {"items", json::array({{{"itemId", item}}})},
                                                      {"cashPay", 10000},
                                                      {"payChannel", "cash"}}}));
    };
    // The first reply is kept because its bill id is needed for the refund; the second sale stays
    // whole.
    const json refunded = checkout();
    checkout();
    const json trades = p.Ok("Trade", "List", json::array({{{"type", "consume"}, {"pageSize", 10}}}))["list"];
    ASSERT_EQ(trades.size(), 2u);
    for (const auto& t : trades) {
        p.Ok("Trade", "SaveCommissionSettings",
             json::array({{{"tradeId", t["id"]},
                           {"employeeIds", {zhang, li}},
                           {"commissionMode", "ratio"},
                           {"performanceMode", "actual"},
                           {"commissionRateBp", 1500},
                           {"shares", json::array({{{"employeeId", zhang}, {"shareBp", 6000}},
                                                   {{"employeeId", li}, {"shareBp", 4000}}})}}}));
    }
    // 3000 of the 10000 fen paid is 30 %, so 30 % of that sale's 1500 fen commission is reversed,
    // which is 450.
    p.Ok("Bill", "Refund", json::array({{{"id", refunded["id"]}, {"refundCash", 3000}}}));

    // Asking for all employees brings in 王五, who has no trades and would otherwise have nothing to
    // show.
    const json s = p.Ok("CommissionStats", "Summary", json::array({{{"includeAllEmployees", true}}}));
    // Two sales of 10000 fen at 1500 basis points give 1500 fen each. The refund does not lower
    // this figure; it is counted in the reversal.
    EXPECT_EQ(s["positiveCommission"], 3000);
    EXPECT_EQ(s["reversalCommission"], 450);
    EXPECT_EQ(s["netCommission"], s["positiveCommission"].get<int64_t>() - s["reversalCommission"].get<int64_t>());
    int64_t nets = 0;
    std::vector<std::pair<uint64_t, bool>> rows;
    for (const auto& e : s["employees"]) {
        nets += e["netCommission"].get<int64_t>();
        rows.emplace_back(e["employeeId"], e["hasData"]);
    }
    // 张三 nets 1800 - 270 = 1530 and 李四 1200 - 180 = 1020, together 2550, the same as 3000 - 450.
    EXPECT_EQ(nets, s["netCommission"]);
    EXPECT_EQ(rows, (std::vector<std::pair<uint64_t, bool>>{{zhang, true}, {li, true}, {staff["王五"], false}}));
    EXPECT_EQ(s["coverage"].size(), 3u);
    EXPECT_EQ(s["reversal"]["tradeCount"], 1);

    const json detail = p.Ok("CommissionStats", "EmployeeDetail", json::array({{{"employeeId", zhang}}}));
    // Compares the whole object, so the detail's header must match the summary row field by field.
    // The first row is 张三, as the row check above established.
    EXPECT_EQ(detail["employee"], s["employees"][0]);
    // Two sales and one refund, since 张三 has a share in all three.
    EXPECT_EQ(detail["total"], 3);
    EXPECT_EQ(detail["list"][0]["type"], "refund") << "newest first";
    // Both sales have a commission and the refund took its own from its sale, so nothing is left
    // waiting.
    EXPECT_EQ(p.Ok("CommissionStats", "PendingPage", json::array({json::object()}))["list"], json::array());

    // A cashier is refused every method, before the request is looked at.
    p.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    p.Ok("Admin", "Logout");
    p.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    // (The two exports are refused alike; their own bridge checks hold that.)
    for (const char* method : {"Summary", "PendingPage", "EmployeeDetail", "EmployeeDetailAll", "OpenEmployeeWindow"}) {
        EXPECT_EQ(p.Err("CommissionStats", method, json::array({json::object()}))["message"], "仅店长可使用该功能")
            << method;
    }
}

}  // namespace
}  // namespace tellam::app
