// The level editor's calls against the real program without a display, as
// the page makes them: a check that only warns, then the save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

TEST(ProgramLevels, CheckWarnsWithoutWritingAndSaveKeepsTheWarning) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    const json before = p.Ok("MemberLevel", "List");

    const json request = {{"levels", {{{"name", "银卡"}, {"discount", 9000}}, {{"name", "金卡"}, {"discount", 9500}}}}};
    const json warning = "等级“金卡”的折扣(9.5折)高于低等级“银卡”(9折)，优惠力度反而更小，请确认是否输入有误";

    EXPECT_EQ(p.Ok("MemberLevel", "Check", json::array({request})), json::array({warning}));
    EXPECT_EQ(p.Ok("MemberLevel", "List"), before) << "a check writes nothing";

    const json saved = p.Ok("MemberLevel", "Save", json::array({request}));
    EXPECT_EQ(saved["warnings"], json::array({warning}));
    ASSERT_EQ(saved["levels"].size(), 2u);
    EXPECT_EQ(saved["levels"][0]["name"], "银卡");
    EXPECT_EQ(saved["levels"][1]["discount"], 9500);
    EXPECT_EQ(p.Ok("MemberLevel", "List"), saved["levels"]);
}

}  // namespace
}  // namespace tellam::app
