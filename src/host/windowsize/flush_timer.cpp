/*
 * Runs one deferred callback at a time on a worker thread started by the first Arm. Arm and Cancel
 * only change the deadline and callback under the mutex; the worker sleeps until the deadline,
 * takes the callback out and calls it unlocked.
 */
#include "host/windowsize/flush_timer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/signal_stack.h"

namespace tellam::host::windowsize {
namespace {

class ThreadFlushTimer final : public FlushTimer {
public:
    ~ThreadFlushTimer() override {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
            // The deadline may pass just as the worker is told to stop; with the callback gone,
            // that wake-up runs nothing.
            fn_ = nullptr;
        }
        cv_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void Arm(std::chrono::milliseconds delay, std::function<void()> fn) override {
        {
            std::lock_guard lock(mu_);
            deadline_ = std::chrono::steady_clock::now() + delay;
            fn_ = std::move(fn);
            if (!worker_.joinable()) worker_ = std::thread([this] {
                    base::UseSignalStack();
                    Run();
                });
        }
        cv_.notify_all();
    }

    // Needs no notify: a worker that wakes at the old deadline finds none set and waits again.
    void Cancel() override {
        std::lock_guard lock(mu_);
        deadline_.reset();
        fn_ = nullptr;
    }

private:
    void Run() {
        std::unique_lock lock(mu_);
        while (!stopping_) {
            if (!deadline_) {
                cv_.wait(lock);
                continue;
            }
            if (cv_.wait_until(lock, *deadline_) != std::cv_status::timeout) continue;
            // Arm or Cancel may have got the mutex between the timeout and this thread's wake-up,
            // so the deadline is checked again.
            if (!deadline_ || std::chrono::steady_clock::now() < *deadline_) continue;
            auto fn = std::move(fn_);
            fn_ = nullptr;
            // Cleared before the run, so that an Arm made during it is kept.
            deadline_.reset();
            // The run takes locks of its owner, which may call Arm or Cancel
            // meanwhile: never hold ours across it.
            lock.unlock();
            if (fn) fn();
            lock.lock();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::function<void()> fn_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<FlushTimer> NewThreadFlushTimer() { return std::make_unique<ThreadFlushTimer>(); }

}  // namespace tellam::host::windowsize
