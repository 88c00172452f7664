/*
 * Stores one text at a time in a fresh configuration and checks how it resolves.
 */
#include "service/bill/pos_layout.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "testing/temp_config.h"

namespace tellam::service {
namespace {

TEST(PosLayoutTest, TheConfiguredLayoutIsUnderstoodButOnlyTheStandardPageIsShown) {
    struct Case {
        const char* stored;
        const char* configured;
        bool unrecognised;
    };
    // "Classic " is trimmed and lower-cased to a known layout, so it is reported as configured
    // without a flag while the till still shows "standard". "classic2" shows that the whole text
    // must match, not just its start.
    for (const Case& c : {Case{"", "standard", false}, Case{"standard", "standard", false},
                          Case{"Classic ", "classic", false}, Case{" STANDARD\t", "standard", false},
                          Case{"fancy", "standard", true}, Case{"classic2", "standard", true}}) {
        SCOPED_TRACE(c.stored);
        testing::TempConfig tc;
        tc.cfg->Set(infra::config::keys::PosLayout, std::string(c.stored));
        const PosLayouts got = resolvePosLayouts(*tc.cfg);
        EXPECT_EQ(got.Configured, c.configured);
        EXPECT_EQ(got.Unrecognised, c.unrecognised);
        EXPECT_EQ(got.Effective, "standard");
        EXPECT_EQ(got.Available, std::vector{model::PosLayout("standard")});
    }
}

}  // namespace
}  // namespace tellam::service
