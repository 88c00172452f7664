#pragma once

// Header only: a race of creates for one name, for the services that keep
// names unique among live rows.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/error.h"

namespace tellam::testing {

struct NameRaceOutcome {
    int made = 0;
    int taken = 0;  // refused with the name-taken error
};

// Runs `create` (returning a Result or Status) from `racers` threads at once.
// Any failure other than `taken` fails the test.
template <class Create>
NameRaceOutcome RaceForOneName(int racers, Create create, const Error& taken) {
    std::atomic<int> made{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < racers; ++i) {
        threads.emplace_back([&] {
            auto r = create();
            if (r) {
                ++made;
            } else if (r.error().SameIdentity(taken)) {
                ++refused;
            } else {
                ADD_FAILURE() << r.error().LogText();
            }
        });
    }
    for (auto& t : threads) t.join();
    return {made.load(), refused.load()};
}

}  // namespace tellam::testing
