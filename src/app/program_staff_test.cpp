// The staff screens' calls against the real program without a display, as
// the pages make them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

TEST(ProgramStaff, TheDefaultLevelStaysAndALevelInUseIsRefusedWithItsCount) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));

    const json fresh = p.Ok("EmployeeLevel", "List");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0]["name"], "普通员工");
    EXPECT_EQ(fresh[0]["isDefault"], true);
    EXPECT_EQ(p.Err("EmployeeLevel", "Delete", json::array({fresh[0]["id"]}))["message"],
              "默认职级不可删除，可先改名或保留");

    p.Ok("EmployeeLevel", "Create", json::array({{{"name", "技师"}, {"desc", ""}}}));
    const json levels = p.Ok("EmployeeLevel", "List");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1]["isDefault"], false);
    const json tech = levels[1]["id"];
    for (const char* name : {"张三", "李四", "王五"}) {
        p.Ok("Employee", "Create", json::array({{{"name", name}, {"levelId", tech}}}));
    }
    const std::string refused = p.Err("EmployeeLevel", "Delete", json::array({tech}))["message"];
    EXPECT_TRUE(refused.ends_with("（3 名）")) << refused;

    const json listed = p.Ok("Employee", "List", json::array({{{"keyword", "zs"}}}));
    EXPECT_EQ(listed["total"], 1);
    EXPECT_EQ(listed["list"][0]["levelName"], "技师");
}

}  // namespace
}  // namespace tellam::app
