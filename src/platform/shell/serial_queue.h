#pragma once

#include <functional>
#include <memory>

#include "platform/shell/worker_pool.h"

namespace tellam::platform::shell {

// Runs its tasks one at a time, in the order they were pushed, on threads of
// a pool; different queues run at the same time. Each event listener has one,
// which is how a listener gets its events one after another and in order.
// The pool must outlive the queue's pending work (the owner stops the pool,
// which drains it).
class SerialQueue {
public:
    explicit SerialQueue(WorkerPool& pool);
    // Does not block; the task runs later on a pool thread.
    void Push(std::function<void()> task);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tellam::platform::shell
