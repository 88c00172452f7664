/*
 * Tests the switching with a fake monitor that counts its starts and ends and blocks until its
 * stop token fires. The test waits on those counters, so it needs no fixed sleeps to follow the
 * background task.
 */
#include "service/wechat/wechat_auto_pos_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

namespace tellam::service {
namespace {

using namespace std::chrono_literals;

// A monitor that counts its runs and returns when told to stop.
struct CountingMonitor {
    std::mutex mu;
    std::condition_variable cv;
    int started = 0;
    int ended = 0;

    std::function<void(std::stop_token)> Fn() {
        return [this](std::stop_token stop) {
            {
                std::lock_guard lock(mu);
                ++started;
            }
            cv.notify_all();
            std::mutex m;
            std::condition_variable_any wait;
            std::unique_lock l(m);
            // The predicate never turns true, so only the stop request ends this wait.
            // condition_variable_any is used because the plain condition_variable has no wait that
            // takes a stop token.
            wait.wait(l, stop, [] { return false; });
            {
                std::lock_guard lock(mu);
                ++ended;
            }
            cv.notify_all();
        };
    }
    bool WaitFor(const int& counter, int n) {
        std::unique_lock lock(mu);
        // Returns as soon as the counter reaches n; the 20 seconds only bound a task that hangs.
        return cv.wait_for(lock, 20s, [&] { return counter >= n; });
    }
};

TEST(WechatAutoPosRunnerTest, AtMostOneMonitorAndTheLogsOfEachSwitch) {
    auto sink = std::make_shared<infra::logger::MemorySink>();
    CountingMonitor monitor;
    WechatAutoPosRunner runner(std::make_shared<infra::logger::Logger>(sink), monitor.Fn());

    runner.Apply(false);  // off while off: nothing
    EXPECT_TRUE(sink->Records().empty());

    std::vector<std::thread> ons;
    // Four switch-ons compete for the runner's lock: the first starts the monitor, the other three
    // find stop_ set and do nothing.
    for (int i = 0; i < 4; ++i) ons.emplace_back([&] { runner.Apply(true); });
    for (auto& t : ons) t.join();
    ASSERT_TRUE(monitor.WaitFor(monitor.started, 1));
    EXPECT_TRUE(runner.Running());

    runner.Apply(false);
    ASSERT_TRUE(monitor.WaitFor(monitor.ended, 1));
    EXPECT_FALSE(runner.Running());
    runner.Apply(false);

    auto r = sink->Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["msg"], "微信聊天窗口联动已启动");
    EXPECT_EQ(r[0]["interval"], "500ms");
    EXPECT_EQ(r[1]["msg"], "微信聊天窗口联动已停止");
    std::lock_guard lock(monitor.mu);
    EXPECT_EQ(monitor.started, 1);
}

}  // namespace
}  // namespace tellam::service
