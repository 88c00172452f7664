/*
 * Hands work from any thread to the thread that constructed the dispatcher. Post and Invoke append
 * tasks under mu_ and then call the wake function; Drain takes the whole queue and runs it in
 * order. An Invoke from another thread sleeps on a Waiter until Drain or Close releases it.
 */
#include "platform/shell/ui_dispatcher.h"

#include "base/assert.h"

namespace tellam::platform::shell {

// Shared by the blocked caller and its queued task. `done` ends the wait; `ran` tells a finished
// task from one that was dropped or threw.
struct UiDispatcher::Waiter {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
};

void UiDispatcher::Release(const std::shared_ptr<Waiter>& w, bool ran) {
    std::lock_guard lk(w->mu);
    w->done = true;
    w->ran = ran;
    w->cv.notify_all();
}

void UiDispatcher::SetErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(mu_);
    on_error_ = std::move(handler);
}

UiDispatcher::UiDispatcher() : ui_thread_(std::this_thread::get_id()) {}

void UiDispatcher::SetWake(std::function<void()> wake) {
    std::lock_guard lock(mu_);
    wake_ = std::move(wake);
}

void UiDispatcher::Post(std::function<void()> fn) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mu_);
        if (closed_) return;
        tasks_.push_back({std::move(fn), nullptr});
        // Copied under the lock but called after it is released, so a wake function may call back
        // into the dispatcher without deadlocking on mu_.
        wake = wake_;
    }
    if (wake) wake();
}

// On the UI thread `fn` runs ahead of tasks already queued, and what it throws reaches the caller.
// From another thread Drain catches the exception and the result is false.
bool UiDispatcher::Invoke(const std::function<void()>& fn) {
    if (OnUiThread()) {
        if (Closed()) return false;
        fn();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    std::function<void()> wake;
    {
        std::lock_guard lock(mu_);
        if (closed_) return false;
        tasks_.push_back({fn, waiter});
        wake = wake_;
    }
    if (wake) wake();
    std::unique_lock lk(waiter->mu);
    // The predicate covers a release that came before this wait began.
    waiter->cv.wait(lk, [&] { return waiter->done; });
    return waiter->ran;
}

void UiDispatcher::Drain() {
    // The queue's whole point: its work runs on the thread the toolkit lives on.
    TL_ASSERT(OnUiThread());
    std::deque<Task> batch;
    std::function<void(std::exception_ptr)> on_error;
    {
        std::lock_guard lock(mu_);
        if (closed_) return;
        // Tasks queued while this batch runs wait for a later Drain, so a task that posts again
        // cannot keep this loop going forever.
        batch.swap(tasks_);
        on_error = on_error_;
    }
    for (auto& t : batch) {
        // A task in this batch may have called Close, which no longer sees the swapped-out tasks,
        // so their waiters are released here.
        if (Closed()) {
            if (t.waiter) Release(t.waiter, false);
            continue;
        }
        bool ran = true;
        try {
            t.fn();
        } catch (...) {
            ran = false;
            if (on_error) on_error(std::current_exception());
        }
        if (t.waiter) Release(t.waiter, ran);
    }
}

bool UiDispatcher::HasWork() const {
    TL_ASSERT(OnUiThread());
    std::lock_guard lock(mu_);
    return !tasks_.empty();
}

void UiDispatcher::Close() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mu_);
        // Set under the same lock that empties the queue: a concurrent Invoke either sees the flag
        // or has its waiter in `dropped`, and none is left asleep.
        closed_ = true;
        dropped.swap(tasks_);
    }
    for (auto& t : dropped) {
        if (t.waiter) Release(t.waiter, false);
    }
}

bool UiDispatcher::Closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

}  // namespace tellam::platform::shell
