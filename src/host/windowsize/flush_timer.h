#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tellam::host::windowsize {

// A one-shot timer for deferred writes.
class FlushTimer {
public:
    virtual ~FlushTimer() = default;
    // Runs `fn` once, on a thread of the timer, `delay` from now, unless
    // Cancel comes first. Arming a pending timer replaces its run.
    virtual void Arm(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    virtual void Cancel() = 0;
};

// The timer of a running program: one thread of its own, started at the
// first Arm. Destroying it waits for a run in progress and drops a pending one.
std::unique_ptr<FlushTimer> NewThreadFlushTimer();

}  // namespace tellam::host::windowsize
