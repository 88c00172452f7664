/*
 * Checks that the process clock follows system_clock and is one instance, and that the fake clock
 * moves only when told to, without losing steps between threads.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tellam::base {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

TEST(SystemClock, FollowsTheComputersClock) {
    const auto before = system_clock::now();
    const auto read = SystemClock().Now();
    // Equality is allowed on both sides, as neighbouring reads can fall on the same tick.
    EXPECT_LE(before, read);
    EXPECT_LE(read, system_clock::now());
    EXPECT_EQ(&SystemClock(), &SystemClock());
}

TEST(FakeClock, StandsStillUntilSetOrAdvanced) {
    const auto start = system_clock::time_point(std::chrono::seconds(1714530030));
    FakeClock clock(start);
    EXPECT_EQ(clock.Now(), start);
    EXPECT_EQ(clock.Now(), start);
    clock.Advance(90min);
    EXPECT_EQ(clock.Now(), start + 90min);
    // A negative step is valid: 90 minutes forward and 30 back leave the clock one hour after the
    // start.
    clock.Advance(-30min);
    EXPECT_EQ(clock.Now(), start + 1h);
    clock.Set(start - 24h);
    EXPECT_EQ(clock.Now(), start - 24h);
}

TEST(FakeClock, AdvancesFromManyThreadsLoseNoStep) {
    FakeClock clock;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 1000; ++j) clock.Advance(1ms);
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 1000 steps of 1 ms. An advance made of a separate load and store could
    // overwrite another thread's step and end below 4000 ms.
    EXPECT_EQ(clock.Now().time_since_epoch(), 4000ms);
}

}  // namespace
}  // namespace tellam::base
