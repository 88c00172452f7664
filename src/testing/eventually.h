#pragma once

#include <chrono>
#include <thread>

namespace tellam::testing {

// Polls `done` until it holds, for 30 s at most: for figures that another
// thread moves (a pool's, a queue's, a background checkpoint's) and that
// have no event to wait on. A figure that never comes fails the test
// instead of hanging it.
template <class F>
bool Eventually(F&& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tellam::testing
