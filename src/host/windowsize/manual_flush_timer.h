#pragma once

#include <mutex>

#include "host/windowsize/flush_timer.h"

namespace tellam::host::windowsize {

// A timer that runs only when a test says so; for tests.
class ManualFlushTimer final : public FlushTimer {
public:
    void Arm(std::chrono::milliseconds delay, std::function<void()> fn) override {
        std::lock_guard lock(mu_);
        ++arms_;
        delay_ = delay;
        fn_ = std::move(fn);
        lastFn_ = fn_;
    }
    void Cancel() override {
        std::lock_guard lock(mu_);
        fn_ = nullptr;
    }

    bool Armed() const {
        std::lock_guard lock(mu_);
        return static_cast<bool>(fn_);
    }
    int Arms() const {
        std::lock_guard lock(mu_);
        return arms_;
    }
    std::chrono::milliseconds Delay() const {
        std::lock_guard lock(mu_);
        return delay_;
    }
    // Runs the armed write, as the timer's thread would when it is due.
    void Fire() {
        std::function<void()> fn;
        {
            std::lock_guard lock(mu_);
            fn = std::move(fn_);
            fn_ = nullptr;
        }
        if (fn) fn();
    }
    // Runs the last armed write even if it was cancelled: a timer that
    // fired just before the cancel came.
    void FireLate() {
        std::function<void()> fn;
        {
            std::lock_guard lock(mu_);
            fn = lastFn_;
        }
        if (fn) fn();
    }

private:
    mutable std::mutex mu_;
    std::function<void()> fn_;
    std::function<void()> lastFn_;
    std::chrono::milliseconds delay_{0};
    int arms_ = 0;
};

}  // namespace tellam::host::windowsize
