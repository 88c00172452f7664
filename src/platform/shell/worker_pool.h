#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tellam::platform::shell {

// A pool of worker threads that grows from `min_threads` up to `max_threads`
// while every thread is busy, so that a few long calls (a file dialog waiting
// for the operator) do not starve the rest. Tasks run in no particular order
// relative to each other. Safe to use from any thread.
class WorkerPool {
public:
    WorkerPool(std::string name, std::size_t min_threads, std::size_t max_threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a task; after Stop the task is dropped. Returns whether it was queued.
    bool Submit(std::function<void()> task);

    // Runs what is queued, then ends the threads. Called from one of the
    // pool's own threads it does not wait for that thread, which finishes on
    // its own.
    void Stop();

    // Test aid: returns once nothing is queued and no task is running. Not
    // from one of the pool's own threads, which would wait for itself.
    void WaitIdle();
    // Whether nothing is queued and no task is running, at this moment.
    bool Idle() const;

    // Whether the calling thread is one of this pool's threads.
    bool OnPoolThread() const;

    struct State;  // shared with the threads

private:
    std::shared_ptr<State> state_;
};

}  // namespace tellam::platform::shell
