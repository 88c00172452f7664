// The till's gift lookup against the real program without a display, as the
// page makes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tellam/seed_config.h"
#include "testing/program_process.h"

namespace tellam::app {
namespace {

using nlohmann::json;
using testing::BridgedProgram;

TEST(ProgramGift, AvailableNeedsALoginAndIsEmptyWhileTheGiftFeatureIsOff) {
    BridgedProgram p;
    ASSERT_TRUE(p.Start());
    const json refused = p.Err("Gift", "Available", json::array({1}));
    EXPECT_EQ(refused["message"], "未登录");

    p.Ok("Admin", "Login", json::array({{{"username", "admin"}, {"password", build::kInitialAdminPassword}}}));
    for (int member : {0, 1, 12345}) {
        EXPECT_EQ(p.Ok("Gift", "Available", json::array({member})), (json{{"items", json::array()}})) << member;
    }
}

}  // namespace
}  // namespace tellam::app
