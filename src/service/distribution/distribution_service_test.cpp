/*
 * Checks the page answer in three states: no manager, a manager that has not bound yet, and a
 * bound one. Comparing whole JSON objects makes an extra field fail the test too.
 */
#include "service/distribution/distribution_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "testing/temp_dir.h"

namespace tellam::service {
namespace {

TEST(DistributionService, ShowsOnlyWhatTheAboutPageNeeds) {
    testing::TempDir dir;
    auto unbound = std::make_shared<infra::distribution::DistributionManager>(
        nullptr, dir.path() / "install", infra::distribution::Info{}, "1.0.0", base::SystemClock());
    EXPECT_EQ(nlohmann::json(NewDistributionService(unbound)->Info()),
              nlohmann::json::parse(R"({"bound":false,"hideAboutContact":false,"name":""})"));
    EXPECT_EQ(NewDistributionService(nullptr)->Info(), DistributionInfoResponse{})
        << "a copy without an identity";

    infra::distribution::Info acme;
    acme.Code = "acme";
    acme.Name = "华东代理";
    acme.HideAboutContact = true;
    // Filled in so that a leak of the attributes would show up in the JSON below.
    acme.Meta = {{"secret", "x"}};
    auto bound = std::make_shared<infra::distribution::DistributionManager>(
        nullptr, dir.path() / "install", acme, "1.0.0", base::SystemClock());
    auto service = NewDistributionService(bound);
    // The same service object is asked before and after Bind, which shows that it keeps no copy of
    // the identity.
    EXPECT_EQ(service->Info(), DistributionInfoResponse{}) << "nothing before Bind ran";
    bound->Bind();
    EXPECT_EQ(nlohmann::json(service->Info()),
              nlohmann::json::parse(R"({"bound":true,"hideAboutContact":true,"name":"华东代理"})"));
}

}  // namespace
}  // namespace tellam::service
