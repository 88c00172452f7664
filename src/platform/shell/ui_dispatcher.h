#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tellam::platform::shell {

// The queue of work for the UI thread (the thread that built the
// application). Every native window call goes through it: from the UI thread
// itself a call runs at once, from any other thread it is queued and the
// caller waits, so window calls from bound methods and background threads
// neither race the toolkit nor deadlock when they are already on it.
// After Close (the run loop has ended) nothing runs any more and waiting
// callers are let go.
class UiDispatcher {
public:
    UiDispatcher();

    // Called (without locks held) whenever work is queued, so the backend can
    // schedule a Drain on the UI thread.
    void SetWake(std::function<void()> wake);
    // Receives what a queued task threw; the remaining tasks still run.
    void SetErrorHandler(std::function<void(std::exception_ptr)> handler);

    bool OnUiThread() const { return std::this_thread::get_id() == ui_thread_; }

    // Queues `fn` for the UI thread without waiting, also from the UI thread.
    void Post(std::function<void()> fn);

    // Runs `fn` on the UI thread and waits for it. Returns false (and `fn` has
    // not run) when the dispatcher is closed.
    bool Invoke(const std::function<void()>& fn);

    // UI thread: runs everything queued so far.
    void Drain();
    // UI thread: whether work is queued.
    bool HasWork() const;
    // UI thread: drops queued work and releases waiting callers.
    void Close();
    bool Closed() const;

private:
    struct Waiter;
    struct Task {
        std::function<void()> fn;
        std::shared_ptr<Waiter> waiter;
    };
    static void Release(const std::shared_ptr<Waiter>& w, bool ran);

    std::thread::id ui_thread_;
    std::function<void()> wake_;
    std::function<void(std::exception_ptr)> on_error_;
    mutable std::mutex mu_;
    std::deque<Task> tasks_;
    bool closed_ = false;
};

}  // namespace tellam::platform::shell
