#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/clock.h"

namespace tellam::host::windowpool {

using TimerId = std::uint64_t;

// The pool's clock and one-shot timers, replaceable so that tests control
// time instead of sleeping.
class Timers : public base::Clock {
public:
    // Runs `fn` once, on a thread of the timers, `delay` from now, unless
    // Stop comes first. Never runs `fn` inside this call.
    virtual TimerId After(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
    // Drops a pending timer. A run already under way is not waited for, so
    // a caller may hold locks that the run needs.
    virtual void Stop(TimerId id) = 0;
};

// Real timers: one thread of their own, started at the first timer. When
// they are destroyed, pending timers are dropped and a run under way is
// waited for (unless the destruction happens inside that run).
std::shared_ptr<Timers> NewThreadTimers();

}  // namespace tellam::host::windowpool
