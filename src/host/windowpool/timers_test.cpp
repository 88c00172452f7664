/*
 * Exercises one-shot timers: three tests run the thread-backed ones with short real delays, and
 * one steps ManualTimers to exact instants. With the real ones, runs happen on a worker thread, so
 * they report through a mutex-guarded vector or atomics. WaitFor polls for what must happen; the
 * fixed sleeps only leave time for what must not.
 */
#include "host/windowpool/timers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "host/windowpool/manual_timers.h"
#include "platform/shell/testdata/test_support.h"

namespace tellam::host::windowpool {
namespace {

using namespace std::chrono_literals;
using platform::shell::testing::WaitFor;

TEST(ThreadTimers, RunInDueOrderAndStoppedOnesNever) {
    auto timers = NewThreadTimers();
    std::mutex mu;
    std::vector<int> ran;
    auto note = [&](int n) {
        return [&, n] {
            std::lock_guard lock(mu);
            ran.push_back(n);
        };
    };
    // Arming order differs from due order: delays of 60, 20 and 40 ms must come out as 1, 2, 3,
    // with 99 removed before it is due.
    timers->After(60ms, note(3));
    timers->After(20ms, note(1));
    auto stopped = timers->After(40ms, note(99));
    timers->After(40ms, note(2));
    timers->Stop(stopped);
    timers->Stop(12345);  // unknown: nothing
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mu);
        return ran.size() == 3;
    }));
    // Three runs are in by now; the pause gives 99 time to show up if Stop had missed it.
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mu);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadTimers, ARunMayArmStopAndEvenDropTheTimers) {
    auto timers = NewThreadTimers();
    std::atomic<int> runs{0};
    std::atomic<bool> done{false};
    // The run can arm another timer because the worker releases its mutex before calling it.
    timers->After(1ms, [&, t = timers.get()] {
        ++runs;
        t->After(1ms, [&] { ++runs; });
    });
    ASSERT_TRUE(WaitFor([&] { return runs == 2; }));
    // The last owner lets go from inside a run: no self-join. The run that
    // does so is armed by a run, so no call of ours is under way meanwhile.
    auto* raw = timers.get();
    // Both closures share this holder, so raw stays valid until the inner run empties it. That
    // destroys the timers on their own worker, which is then detached, not joined.
    auto holder = std::make_shared<std::shared_ptr<Timers>>(std::move(timers));
    raw->After(50ms, [holder, raw, &done] {
        raw->After(1ms, [holder, &done] {
            holder->reset();
            done = true;
        });
    });
    holder.reset();
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
}

TEST(ThreadTimers, DestroyingDropsPendingTimers) {
    std::atomic<bool> ran{false};
    {
        auto timers = NewThreadTimers();
        timers->After(50ms, [&] { ran = true; });
    }
    // Twice the timer's delay, so a run that survived the destruction would have shown by now.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(ran);
}

TEST(ManualTimers, AdvanceRunsWhatFallsDueIncludingTimersArmedOnTheWay) {
    ManualTimers t;
    std::vector<std::string> ran;
    auto start = t.Now();
    t.After(100ms, [&] {
        ran.push_back("a@" + std::to_string((t.Now() - start) / 1ms));
        t.After(50ms, [&] { ran.push_back("b@" + std::to_string((t.Now() - start) / 1ms)); });
    });
    auto c = t.After(120ms, [&] { ran.push_back("c"); });
    t.Stop(c);
    // The first run sees the clock at 100, not 149, so the timer it arms falls due at 100 + 50 =
    // 150 and 1 ms is still pending afterwards.
    t.Advance(149ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@100"}));
    EXPECT_EQ(t.Pending(), (std::vector<std::chrono::milliseconds>{1ms}));
    t.Advance(1ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@100", "b@150"}));
    EXPECT_EQ(t.Now() - start, 150ms);
}

}  // namespace
}  // namespace tellam::host::windowpool
