#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "host/windowpool/timers.h"

namespace tellam::host::windowpool {

// Timers that run only when a test moves the clock; for tests. Runs happen
// on the thread that calls Advance, in due order.
class ManualTimers final : public Timers {
public:
    TimePoint Now() const override { return clock_.Now(); }

    TimerId After(std::chrono::milliseconds delay, std::function<void()> fn) override {
        std::lock_guard lock(mu_);
        TimerId id = ++next_;
        due_.emplace(std::make_pair(clock_.Now() + delay, id), std::move(fn));
        return id;
    }

    void Stop(TimerId id) override {
        std::lock_guard lock(mu_);
        std::erase_if(due_, [id](const auto& entry) { return entry.first.second == id; });
    }

    // Moves the clock on by `by`, running every timer that falls due on the
    // way, also those armed by an earlier run.
    void Advance(std::chrono::milliseconds by) {
        TimePoint target;
        {
            std::lock_guard lock(mu_);
            target = clock_.Now() + by;
        }
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mu_);
                auto first = due_.begin();
                if (first == due_.end() || first->first.first > target) {
                    clock_.Set(target);
                    return;
                }
                clock_.Set(first->first.first);
                fn = std::move(first->second);
                due_.erase(first);
            }
            if (fn) fn();
        }
    }

    // The delays, from now, of the pending timers in due order.
    std::vector<std::chrono::milliseconds> Pending() const {
        std::lock_guard lock(mu_);
        std::vector<std::chrono::milliseconds> out;
        for (const auto& [key, fn] : due_) {
            out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(key.first - clock_.Now()));
        }
        return out;
    }

private:
    mutable std::mutex mu_;
    // Moved only under `mu_`, so that a timer never falls due behind a move.
    base::FakeClock clock_;
    TimerId next_ = 0;
    std::map<std::pair<TimePoint, TimerId>, std::function<void()>> due_;
};

}  // namespace tellam::host::windowpool
