#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/signal_stack.h"
#include "host/windowpool/timers.h"

namespace tellam::host::windowpool {
namespace {

// Waits go by the steady clock, so that a change of the computer's time
// neither fires timers early nor holds them back.
using Steady = std::chrono::steady_clock;

class ThreadTimers final : public Timers {
public:
    ~ThreadTimers() override {
        std::thread worker;
        {
            std::lock_guard lock(state_->mu);
            state_->stopping = true;
            state_->due.clear();
            worker = std::move(worker_);
        }
        state_->cv.notify_all();
        if (!worker.joinable()) return;
        // The last owner may let go of us from inside a run: that thread
        // cannot wait for itself, and the shared state outlives us for it.
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }

    TimePoint Now() const override { return base::SystemClock().Now(); }

    TimerId After(std::chrono::milliseconds delay, std::function<void()> fn) override {
        TimerId id = 0;
        {
            std::lock_guard lock(state_->mu);
            id = ++state_->next;
            state_->due.emplace(std::make_pair(Steady::now() + delay, id), std::move(fn));
            if (!worker_.joinable()) worker_ = std::thread([state = state_] {
                    base::UseSignalStack();
                    Run(*state);
                });
        }
        state_->cv.notify_all();
        return id;
    }

    void Stop(TimerId id) override {
        std::lock_guard lock(state_->mu);
        std::erase_if(state_->due, [id](const auto& entry) { return entry.first.second == id; });
    }

private:
    struct State {
        std::mutex mu;
        std::condition_variable cv;
        // Ordered by due time, then by arming order for equal times.
        std::map<std::pair<Steady::time_point, TimerId>, std::function<void()>> due;
        TimerId next = 0;
        bool stopping = false;
    };

    static void Run(State& s) {
        std::unique_lock lock(s.mu);
        while (!s.stopping) {
            if (s.due.empty()) {
                s.cv.wait(lock);
                continue;
            }
            auto first = s.due.begin();
            if (Steady::now() < first->first.first) {
                s.cv.wait_until(lock, first->first.first);
                continue;
            }
            auto fn = std::move(first->second);
            s.due.erase(first);
            // The run takes its owner's locks, and the owner arms and stops
            // timers under them: never hold ours across it.
            lock.unlock();
            try {
                if (fn) fn();
            } catch (...) {
                // Runs guard themselves; a stray exception must not end the
                // thread that serves every other timer.
            }
            lock.lock();
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;
};

}  // namespace

std::shared_ptr<Timers> NewThreadTimers() { return std::make_shared<ThreadTimers>(); }

}  // namespace tellam::host::windowpool
