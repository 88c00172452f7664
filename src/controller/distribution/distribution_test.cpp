#include "controller/distribution/distribution.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include "platform/shell/service_table.h"
#include "testing/temp_dir.h"

namespace tellam::controller {
namespace {

TEST(DistributionController, ShowsOnlyWhatTheAboutPageNeeds) {
    testing::TempDir dir;
    auto unbound = std::make_shared<infra::distribution::DistributionManager>(nullptr, dir.path() / "install",
                                                                  infra::distribution::Info{}, "1.0.0", base::SystemClock());
    EXPECT_EQ(nlohmann::json(NewDistribution(unbound)->Get().value()),
              nlohmann::json::parse(R"({"bound":false,"hideAboutContact":false,"name":""})"));

    infra::distribution::Info acme;
    acme.Code = "acme";
    acme.Name = "华东代理";
    acme.HideAboutContact = true;
    acme.Meta = {{"secret", "x"}};
    auto bound = std::make_shared<infra::distribution::DistributionManager>(nullptr, dir.path() / "install", acme, "1.0.0", base::SystemClock());
    EXPECT_EQ(NewDistribution(bound)->Get().value(), DistributionInfoResponse{}) << "nothing before Bind ran";
    bound->Bind();
    EXPECT_EQ(nlohmann::json(NewDistribution(bound)->Get().value()),
              nlohmann::json::parse(R"({"bound":true,"hideAboutContact":true,"name":"华东代理"})"));
}

TEST(DistributionController, BoundWithoutALoginCheck) {
    testing::TempDir dir;
    platform::shell::ServiceTable table;
    ASSERT_TRUE(table.Bind(BindDistribution(NewDistribution(std::make_shared<infra::distribution::DistributionManager>(
        nullptr, dir.path() / "install", infra::distribution::Info{}, "1.0.0", base::SystemClock())))));
    auto r = table.Call("Distribution", "Get", nlohmann::json::array(), {}, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, nlohmann::json::parse(R"({"bound":false,"hideAboutContact":false,"name":""})"));
}

}  // namespace
}  // namespace tellam::controller
