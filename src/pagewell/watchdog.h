#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tellam::pagewell {

// A one-shot timer on a thread of its own. When it fires it runs the action,
// which decides everything that follows (writing the time-out record, ending
// the engine, ending the process). A time-out of zero or less never fires.
class watchdog {
public:
    watchdog(std::chrono::nanoseconds timeout, std::function<void()> onFire);
    ~watchdog();
    watchdog(const watchdog&) = delete;
    watchdog& operator=(const watchdog&) = delete;

    // Disarms the timer; returns once a firing that began has finished.
    void Stop();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace tellam::pagewell
