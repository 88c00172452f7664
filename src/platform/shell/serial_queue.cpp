/*
 * Keeps at most one drain job per queue on the pool: the push that finds `scheduled` false submits
 * it, and later pushes only append.
 */
#include "platform/shell/serial_queue.h"

#include <deque>
#include <mutex>

namespace tellam::platform::shell {

struct SerialQueue::State {
    WorkerPool* pool = nullptr;
    std::mutex mu;
    std::deque<std::function<void()>> tasks;
    bool scheduled = false;
};

SerialQueue::SerialQueue(WorkerPool& pool) : state_(std::make_shared<State>()) { state_->pool = &pool; }

void SerialQueue::Push(std::function<void()> task) {
    std::lock_guard lock(state_->mu);
    state_->tasks.push_back(std::move(task));
    if (state_->scheduled) return;
    state_->scheduled = true;
    // The job shares ownership of the state, so pending tasks do not need the SerialQueue object
    // itself.
    auto s = state_;
    bool queued = s->pool->Submit([s] {
        std::unique_lock lk(s->mu);
        while (!s->tasks.empty()) {
            auto next = std::move(s->tasks.front());
            s->tasks.pop_front();
            lk.unlock();
            next();
            // Destroys the task's captures while unlocked, so a destructor among them may push
            // here without deadlock.
            next = nullptr;
            lk.lock();
        }
        s->scheduled = false;
    });
    if (!queued) {
        // The pool has stopped: nothing will run these any more.
        state_->tasks.clear();
        state_->scheduled = false;
    }
}

}  // namespace tellam::platform::shell
