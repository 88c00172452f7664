/*
 * Runs an action once after a delay, on a thread that sleeps until the deadline passes or Stop
 * sets the flag both share under the mutex.
 */
#include "pagewell/watchdog.h"

namespace tellam::pagewell {

watchdog::watchdog(std::chrono::nanoseconds timeout, std::function<void()> onFire) {
    if (timeout <= std::chrono::nanoseconds::zero()) return;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    thread_ = std::thread([this, deadline, fire = std::move(onFire)] {
        {
            std::unique_lock lock(mu_);
            if (cv_.wait_until(lock, deadline, [this] { return stopped_; })) return;
        }
        // Runs with the mutex released, so Stop can set the flag meanwhile and then wait in join.
        fire();
    });
}

watchdog::~watchdog() { Stop(); }

void watchdog::Stop() {
    {
        std::lock_guard lock(mu_);
        stopped_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

}  // namespace tellam::pagewell
