/*
 * Runs submitted tasks on threads that are added on demand up to a limit. Submit queues a task and
 * may start a thread; each thread repeats Loop, which takes the oldest task and runs it without
 * the lock. Stop lets the threads drain the queue before they end. One mutex in the shared State
 * guards the queue, the thread list and the counters, and Spawn must be called with it held.
 */
#include "platform/shell/worker_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/signal_stack.h"

namespace tellam::platform::shell {

// Threads share the state, so a thread that outlives a Stop issued from
// inside the pool still has valid state to finish on.
struct WorkerPool::State {
    std::string name;
    std::size_t maxThreads = 1;
    std::mutex mu;
    std::condition_variable cv;
    std::condition_variable idleCv;  // signalled when the last running task ends with nothing queued
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
    std::size_t running = 0;
    bool stopping = false;
};

namespace {

// Identifies the pool that the current thread belongs to by the address of its State; null on
// threads outside any pool.
thread_local const void* tCurrentPool = nullptr;

void Loop(const std::shared_ptr<WorkerPool::State>& s);

void Spawn(const std::shared_ptr<WorkerPool::State>& s) {
    // The new thread blocks on the mutex in Loop until the caller of Spawn lets go of it.
    s->threads.emplace_back([s] {
        // Thread names are limited to 15 characters.
        pthread_setname_np(pthread_self(), s->name.substr(0, 15).c_str());
        // Bound methods run here: a runaway recursion in one must still
        // leave a crash report.
        base::UseSignalStack();
        tCurrentPool = s.get();
        Loop(s);
    });
}

void Loop(const std::shared_ptr<WorkerPool::State>& s) {
    std::unique_lock lock(s->mu);
    for (;;) {
        ++s->idle;
        s->cv.wait(lock, [&] { return s->stopping || !s->queue.empty(); });
        --s->idle;
        if (s->queue.empty()) return;  // stopping and drained
        auto task = std::move(s->queue.front());
        s->queue.pop_front();
        ++s->running;
        lock.unlock();
        task();
        // Destroys what the task captured while the lock is free, so a destructor may call Submit,
        // and before the task stops counting as running, so WaitIdle covers it too.
        task = nullptr;
        lock.lock();
        if (--s->running == 0 && s->queue.empty()) s->idleCv.notify_all();
    }
}

}  // namespace

WorkerPool::WorkerPool(std::string name, std::size_t min_threads, std::size_t maxThreads)
    : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->maxThreads = maxThreads < 1 ? 1 : maxThreads;
    std::lock_guard lock(state_->mu);
    for (std::size_t i = 0; i < min_threads && i < state_->maxThreads; ++i) Spawn(state_);
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(std::function<void()> task) {
    std::lock_guard lock(state_->mu);
    if (state_->stopping) return false;
    state_->queue.push_back(std::move(task));
    // Compares with the queue length because a thread already woken may still count as idle. With
    // one idle thread and two queued tasks, 1 < 2 starts another thread.
    if (state_->idle < state_->queue.size() && state_->threads.size() < state_->maxThreads) {
        Spawn(state_);
    }
    state_->cv.notify_one();
    return true;
}

void WorkerPool::Stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state_->mu);
        state_->stopping = true;
        // Taking the list out lets the threads be joined without the lock, which they need to
        // finish. A second Stop finds the list empty.
        threads.swap(state_->threads);
    }
    state_->cv.notify_all();
    for (auto& t : threads) {
        // A thread cannot join itself; its own reference to State keeps that alive after the
        // detach.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else if (t.joinable()) {
            t.join();
        }
    }
}

void WorkerPool::WaitIdle() {
    // The caller's own task counts as running, so the wait below could not end.
    if (OnPoolThread()) return;
    std::unique_lock lock(state_->mu);
    state_->idleCv.wait(lock, [&] { return state_->queue.empty() && state_->running == 0; });
}

bool WorkerPool::Idle() const {
    std::lock_guard lock(state_->mu);
    return state_->queue.empty() && state_->running == 0;
}

bool WorkerPool::OnPoolThread() const { return tCurrentPool == state_.get(); }

}  // namespace tellam::platform::shell
