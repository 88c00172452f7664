// The table and billing template screens' calls against the real program
// without a display, as the pages make them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

TEST(ProgramTimedTables, AManagerKeepsTheTablesAndTemplatesACashierOnlyReadsThem) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login",
         json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));

    // The blanks around the name are dropped on saving. That makes the third Create a duplicate of
    // this one, and the list shows the name without them.
    p.Ok("TimedServiceTable", "Create", json::array({{{"name", " 1号桌 "}, {"remark", "靠窗"}}}));
    p.Ok("TimedServiceTable", "Create", json::array({{{"name", "2号桌"}}}));
    EXPECT_EQ(p.Err("TimedServiceTable", "Create", json::array({{{"name", "1号桌"}}}))["message"],
              "已存在同名桌台");
    // A total of 2 also shows that the refused duplicate left no row behind.
    const json tables = p.Ok("TimedServiceTable", "List", json::array({json::object()}));
    ASSERT_EQ(tables["total"], 2);
    EXPECT_EQ(tables["list"][0]["name"], "1号桌");
    EXPECT_EQ(tables["list"][0]["inUse"], false);
    const json first = tables["list"][0]["id"];

    // The template points at the first table, and the id must come back unchanged from the list.
    p.Ok("TimedServiceTemplate", "Create",
         json::array({{{"name", "台球"},
                       {"initialMinutes", 60},
                       {"initialFee", 3000},
                       {"unitMinutes", 30},
                       {"overtimePrice", 2000},
                       {"billingRule", "floor"},
                       {"defaultTableId", first}}}));
    const json templates = p.Ok("TimedServiceTemplate", "List", json::array({json::object()}));
    ASSERT_EQ(templates["total"], 1);
    EXPECT_EQ(templates["list"][0]["defaultTableId"], first);

    // The account is made under the admin's login. From the next login on, every call is the
    // cashier's.
    p.Ok("Admin", "Create",
         json::array({{{"username", "cashier1"}, {"password", "secret1"}, {"role", "cashier"}}}));
    p.Ok("Admin", "Login", json::array({{{"username", "cashier1"}, {"password", "secret1"}}}));
    // Reading is open to the cashier: both lists are complete and the table comes with its remark.
    EXPECT_EQ(p.Ok("TimedServiceTable", "List", json::array({json::object()}))["total"], 2);
    EXPECT_EQ(p.Ok("TimedServiceTable", "Get", json::array({first}))["remark"], "靠窗");
    EXPECT_EQ(p.Ok("TimedServiceTemplate", "List", json::array({json::object()}))["total"], 1);
    // Changing is not: an update and a delete of a table and the delete of a template give the
    // same refusal. The ids are real ones, so the refusal can't come from a missing record.
    EXPECT_EQ(
        p.Err("TimedServiceTable", "Update", json::array({{{"id", first}, {"name", "改名"}}}))["message"],
        "仅店长可使用该功能");
    EXPECT_EQ(p.Err("TimedServiceTable", "Delete", json::array({first}))["message"], "仅店长可使用该功能");
    EXPECT_EQ(p.Err("TimedServiceTemplate", "Delete", json::array({templates["list"][0]["id"]}))["message"],
              "仅店长可使用该功能");
    EXPECT_EQ(p.Ok("TimedServiceTable", "Get", json::array({first}))["name"], "1号桌") << "nothing changed";
}

}  // namespace
}  // namespace tellam::app
