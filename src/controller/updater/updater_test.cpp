/*
 * Drives the updater controller with a real manager that has no update feed configured and an
 * opener that fails on purpose. Checking, downloading and restarting must pass on the manager's
 * errors, while the two calls that a page cannot act on must still succeed.
 */
#include "controller/updater/updater.h"

#include <gtest/gtest.h>

#include "infra/config/keys.h"
#include "testing/temp_config.h"
#include "testing/temp_dir.h"

namespace tellam::controller {
namespace {

class CountingOpener final : public UpdateOpener {
public:
    Status OpenUpdateWindow() override {
        // Counts before failing, so the test can tell an error that was swallowed from an opener
        // that was never called.
        ++opened;
        return Fail("应用尚未就绪");
    }
    int opened = 0;
};

TEST(UpdaterController, WithoutAFeedChecksFailAndTheWindowCallsNeverDo) {
    testing::TempConfig cfg;
    testing::TempDir dir;
    cfg.cfg->Set(infra::config::keys::UpdaterURL, std::string(""));
    auto manager = std::make_shared<infra::updater::Manager>(cfg.cfg, nullptr, base::SystemClock(), dir.path() / "updater.json");
    ASSERT_TRUE(manager->Bind({}));
    auto opener = std::make_shared<CountingOpener>();
    auto u = NewUpdater(manager, opener);
    EXPECT_EQ(u->GetUpdateState()->Phase, "disabled");
    EXPECT_EQ(u->CheckForUpdate().error().Text(), "未配置更新源（updater.url）");
    EXPECT_EQ(u->DownloadUpdate().error().Text(), "未配置更新源（updater.url）");
    EXPECT_EQ(u->RestartUpdate().error().Text(), "更新包尚未就绪");
    EXPECT_TRUE(u->OpenUpdateWindow());
    EXPECT_EQ(opener->opened, 1);
    EXPECT_TRUE(u->ConsumeUpdateNotice());
}

}  // namespace
}  // namespace tellam::controller
