/*
 * Checks against a running headless application that concurrent calls share one update window, and
 * that a call without an application fails with its message.
 */
#include "host/update_window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/shell/testdata/test_support.h"

namespace tellam::host {
namespace {

class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window calls below need the run loop, so a test stops here if it did not start.
        ASSERT_TRUE(running.WaitStarted());
        app = running.shared();
    }
    platform::shell::testing::RunningApp running{platform::shell::AppOptions{}, platform::shell::headless::HeadlessOptions{}, nullptr};
    std::shared_ptr<platform::shell::App> app;
};

TEST_F(UpdateWindowTest, RapidOpensGiveOneWindow) {
    auto opener = NewUpdateWindowOpener([this] { return app; }, [] { return nullptr; });
    std::vector<std::thread> callers;
    // Four threads race for the first opening; without the opener's lock, several could miss the
    // window in the lookup and each make one.
    for (int i = 0; i < 4; ++i) callers.emplace_back([&] { EXPECT_TRUE(opener->OpenUpdateWindow()); });
    for (auto& t : callers) t.join();
    int updaters = 0;
    // Adds 1 for each window with the updater's name.
    for (auto& w : app->Windows()) updaters += w.Name() == kUpdaterWindow;
    EXPECT_EQ(updaters, 1);
    auto o = UpdateWindowOptions();
    EXPECT_EQ(o.title, "软件更新");
    EXPECT_EQ(o.url, "/#/updater");
    EXPECT_EQ(std::tuple(o.width, o.height, o.minWidth, o.minHeight), std::tuple(520, 660, 460, 440));
}

TEST_F(UpdateWindowTest, BeforeTheApplicationItIsNotReady) {
    auto opener = NewUpdateWindowOpener([] { return nullptr; }, [] { return nullptr; });
    EXPECT_EQ(opener->OpenUpdateWindow().error().Text(), "应用尚未就绪");
}

}  // namespace
}  // namespace tellam::host
