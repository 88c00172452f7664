#include "controller/distribution/distribution.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "platform/shell/service_table.h"
#include "testing/temp_dir.h"

namespace tellam::controller {
namespace {

TEST(DistributionController, BoundWithoutALoginCheck) {
    testing::TempDir dir;
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindDistribution(NewDistribution(service::NewDistributionService(
        std::make_shared<infra::distribution::DistributionManager>(nullptr, dir.path() / "install",
                                                                   infra::distribution::Info{}, "1.0.0",
                                                                   base::SystemClock()))))));
    auto r = table.Call("Distribution", "Get", nlohmann::json::array(), {}, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, nlohmann::json::parse(R"({"bound":false,"hideAboutContact":false,"name":""})"));
}

}  // namespace
}  // namespace tellam::controller
