// The timed-service pages' calls against the real program without a
// display, as the start window, the service list and the till make them.
#include <gtest/gtest.h>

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

// Each case starts from a logged-in admin, one member with a recharge, one table and one template
// that names this table as its default. The ids kept here are the ones the program gave out, and
// the calls of both tests are built from them.
class ProgramTimedServices : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // Only the MySQL run needs a database of its own, and it is made before the program
        // starts. The other engine leaves mysql_ null.
        if (GetParam() == Engine::MySQL) {
            TL_SKIP_WITHOUT_MYSQL();
            auto db = testing::ProgramMySQL::Create();
            ASSERT_TRUE(db) << db.error().Text();
            mysql_ = std::move(*db);
        }
        ASSERT_TRUE(p_.Start());
        LogIn("admin", build::kInitialAdminPassword);
        // The level comes first because the member is created with its id. Its discount of 10000
        // takes nothing off: the fee of 3000 is still 3000 when the till prices it.
        p_.Ok("MemberLevel", "Save", json::array({{{"levels", json::array({{{"name", "普通"}, {"discount", 10000}}})}}}));
        const json level = p_.Ok("MemberLevel", "List")[0]["id"];
        member_ = p_.Ok("Member", "Create",
                        json::array({{{"nickname", "小王"}, {"phone", "13800001111"}, {"levelId", level}}}))["id"];
        p_.Ok("Recharge", "Create", json::array({{{"memberId", member_}, {"rechargeAmt", 50000}, {"payChannel", "cash"}}}));
        p_.Ok("TimedServiceTable", "Create", json::array({{{"name", "1号桌"}}}));
        table_ = p_.Ok("TimedServiceTable", "List", json::array({json::object()}))["list"][0]["id"];
        // The first 60 minutes cost 3000 and overtime is 2000 per 30 minutes. The tests end a
        // service within seconds, so the amount stays at the initial fee.
        p_.Ok("TimedServiceTemplate", "Create",
              json::array({{{"name", "台球"},
                            {"initialMinutes", 60},
                            {"initialFee", 3000},
                            {"unitMinutes", 30},
                            {"overtimePrice", 2000},
                            {"billingRule", "floor"},
                            {"defaultTableId", table_}}}));
        template_ = p_.Ok("TimedServiceTemplate", "List", json::array({json::object()}))["list"][0]["id"];
    }

    // A later login replaces the user for the calls that follow, which is how a test turns from
    // the admin to the cashier.
    void LogIn(const std::string& user, const std::string& password) {
        p_.Ok("Admin", "Login", json::array({{{"username", user}, {"password", password}}}));
    }
    // Repeats the template's own terms and leaves only the table to the caller. A table of 0 opens
    // a service that occupies none.
    json OpenRequest(const json& table) const {
        return {{"memberId", member_},  {"templateId", template_}, {"initialMinutes", 60}, {"initialFee", 3000},
                {"unitMinutes", 30},    {"overtimePrice", 2000},    {"billingRule", "floor"}, {"tableId", table}};
    }
    // Reads the service afresh, so that the effects of a checkout or a cancel are seen as stored.
    json Service(const json& id) { return p_.Ok("TimedService", "Get", json::array({id}))["service"]; }

    // Declared before p_ and so destroyed after it: the database outlasts the program that uses
    // it.
    std::unique_ptr<testing::ProgramMySQL> mysql_;
    BridgedProgram p_;
    json member_, table_, template_;
};

TEST_P(ProgramTimedServices, AServiceRunsOnATableIsSettledAtTheTillAndFreedAgainByTheCancel) {
    const json opened = p_.Ok("TimedService", "Open", json::array({OpenRequest(table_)}));
    EXPECT_EQ(opened["serviceName"], "台球") << "named after its template";
    EXPECT_EQ(opened["tableName"], "1号桌");
    EXPECT_EQ(opened["status"], "running");
    const json id = opened["id"];
    EXPECT_EQ(p_.Ok("TimedServiceTable", "Get", json::array({table_}))["inUse"], true);
    EXPECT_EQ(p_.Err("TimedService", "Open", json::array({OpenRequest(table_)}))["message"],
              "该桌台已被其他计时服务占用");

    // The program keeps the real time: the seconds are whatever the calls
    // took; the controller's tests count them on a clock of their own.
    EXPECT_EQ(p_.Ok("TimedService", "Pause", json::array({id}))["status"], "paused");
    p_.Ok("TimedService", "Resume", json::array({id}));
    // Open to pause is the first interval and resume to end the second, hence the two expected
    // below. The final seconds are their sum, so the time spent paused is not counted.
    const json ended = p_.Ok("TimedService", "End", json::array({id}));
    EXPECT_EQ(ended["status"], "ended");
    EXPECT_EQ(ended["currentAmount"], 3000);

    const json detail = p_.Ok("TimedService", "Get", json::array({id}));
    ASSERT_EQ(detail["intervals"].size(), 2u);
    int64_t sum = 0;
    for (const auto& in : detail["intervals"]) {
        EXPECT_FALSE(in["endedAt"].is_null());
        sum += in["seconds"].get<int64_t>();
    }
    EXPECT_EQ(detail["service"]["finalSeconds"], sum);
    // Ending the service frees the table, before anything is paid.
    EXPECT_EQ(p_.Ok("TimedServiceTable", "Get", json::array({table_}))["inUse"], false);

    const json till = p_.Ok("TimedService", "ListForSettlement", json::array({member_}));
    ASSERT_EQ(till["list"].size(), 1u);
    EXPECT_EQ(till["list"][0]["id"], id);
    // No goods are on the bill, so the 3000 to pay comes from the timed service alone.
    const json sale = {{"memberId", member_}, {"items", json::array()}, {"timedServiceIds", json::array({id})}};
    const json priced = p_.Ok("Bill", "Calculate", json::array({sale}));
    EXPECT_EQ(priced["paidAmount"], 3000);
    json checkout = sale;
    // The cash paid is the amount Calculate returned, so the checkout pays just what was priced.
    checkout["cashPay"] = priced["cashPay"];
    checkout["payChannel"] = "cash";
    const json bill = p_.Ok("Bill", "Checkout", json::array({checkout}));
    const json settled = Service(id);
    EXPECT_EQ(settled["settleStatus"], "settled");
    EXPECT_EQ(settled["billId"], bill["id"]);
    EXPECT_EQ(p_.Ok("TimedService", "ListForSettlement", json::array({member_}))["list"].size(), 0u);

    // Cancelling the bill undoes the settlement: the service can be settled again, and its bill id
    // goes back to 0, not to null.
    p_.Ok("Bill", "Cancel", json::array({{{"id", bill["id"]}, {"remark", "结错了"}}}));
    const json reopened = Service(id);
    EXPECT_EQ(reopened["settleStatus"], "unsettled");
    EXPECT_EQ(reopened["billId"], 0);
}

TEST_P(ProgramTimedServices, ABusyTableStaysAndACashierStartsServicesButKeepsNoTables) {
    const json id = p_.Ok("TimedService", "Open", json::array({OpenRequest(table_)}))["id"];
    // A paused service still counts as in progress, so its table can't be deleted.
    p_.Ok("TimedService", "Pause", json::array({id}));
    EXPECT_EQ(p_.Err("TimedServiceTable", "Delete", json::array({table_}))["message"],
              "桌台仍有进行中的计时服务，不能删除");

    // Created while the admin is still logged in, then the cashier takes over.
    p_.Ok("Admin", "Create", json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    LogIn("cashier1", "secret1");
    // The paused service still holds the table, so the cashier's service is opened without one.
    const json other = p_.Ok("TimedService", "Open", json::array({OpenRequest(0)}));
    EXPECT_GT(other["adminId"].get<uint64_t>(), 1u) << "the cashier is the operator";
    EXPECT_EQ(p_.Err("TimedServiceTable", "Update", json::array({{{"id", table_}, {"name", "改名"}}}))["message"],
              "仅店长可使用该功能");
    // One service is the admin's and one the cashier's: the list isn't narrowed to the user who
    // asks.
    EXPECT_EQ(p_.Ok("TimedService", "List", json::array({json::object()}))["total"], 2);
}

TL_INSTANTIATE_FOR_ENGINES(ProgramTimedServices);

}  // namespace
}  // namespace tellam::app
