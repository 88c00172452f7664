#include "platform/sql/pool.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/signal_stack.h"
#include "platform/sql/errors.h"

namespace tellam::platform::sql {

using Clock = std::chrono::steady_clock;

Pool::Pool(Dialect dialect, PoolLimits limits, Opener opener)
    : dialect_(dialect), limits_(limits), opener_(std::move(opener)) {}

Pool::~Pool() { Close(); }

bool Pool::Expired(const PoolEntry& e, Clock::time_point now) const {
    if (limits_.maxLifetime.count() > 0 && now - e.created >= limits_.maxLifetime) return true;
    if (limits_.maxIdleTime.count() > 0 && now - e.returned >= limits_.maxIdleTime) return true;
    return false;
}

Result<PoolEntry> Pool::Take(bool* holds_tx) {
    const auto deadline = Clock::now() + limits_.waitTimeout;
    std::unique_lock lk(mu_);
    const bool in_tx = tx_threads_.contains(std::this_thread::get_id());
    if (holds_tx != nullptr) *holds_tx = in_tx;
    for (;;) {
        if (closed_) return Fail(ErrClosed);
        if (!idle_.empty()) {
            PoolEntry e = std::move(idle_.back());
            idle_.pop_back();
            lk.unlock();
            if (!Expired(e, Clock::now()) && e.session->LooksAlive()) return e;
            e.session.reset();  // closed outside the lock: MySQL says goodbye to the server
            lk.lock();
            --open_;
            continue;
        }
        if (CanOpen() || in_tx) {
            ++open_;
            lk.unlock();
            auto session = opener_();
            lk.lock();
            if (!session) {
                --open_;
                cv_.notify_one();
                return std::unexpected(session.error());
            }
            StartOpeningAhead();
            auto now = Clock::now();
            return PoolEntry{std::move(*session), now, now};
        }
        bool ready = cv_.wait_until(lk, deadline, [&] { return closed_ || !idle_.empty() || CanOpen(); });
        if (!ready) {
            return Fail(KindError(ErrPoolTimeout, fmt::format("{} 个连接都在使用中", limits_.maxOpen)));
        }
    }
}

void Pool::Give(PoolEntry entry) {
    if (!entry.session) return;
    auto now = Clock::now();
    std::unique_lock lk(mu_);
    bool keep = !closed_ && !entry.session->Broken() && limits_.maxIdle > 0 &&
                static_cast<int>(idle_.size()) < limits_.maxIdle &&
                (limits_.maxOpen <= 0 || open_ <= limits_.maxOpen) &&
                !(limits_.maxLifetime.count() > 0 && now - entry.created >= limits_.maxLifetime);
    if (keep) {
        entry.returned = now;
        idle_.push_back(std::move(entry));
        cv_.notify_one();
        return;
    }
    --open_;
    cv_.notify_one();
    lk.unlock();
    entry.session.reset();
}

void Pool::StartOpeningAhead() {
    if (!limits_.openAhead || opened_ahead_ || closed_ || limits_.maxOpen <= 0) return;
    opened_ahead_ = true;
    const int count = std::min(limits_.maxOpen, limits_.maxIdle) - open_;
    if (count <= 0) return;
    // The slots are taken now: a caller who finds no idle connection
    // meanwhile waits for one to be given back or opened here, which is
    // sooner than opening its own.
    open_ += count;
    ahead_ = std::thread([this, count] {
        base::UseSignalStack();
        OpenAhead(count);
    });
}

void Pool::OpenAhead(int count) {
    for (int i = 0; i < count; ++i) {
        {
            std::lock_guard lk(mu_);
            if (closed_) {
                open_ -= count - i;
                cv_.notify_all();
                return;
            }
        }
        auto session = opener_();
        std::unique_lock lk(mu_);
        if (!session || closed_) {
            // A failure is left to the next caller who needs a connection:
            // it opens one itself and gets the error.
            open_ -= count - i;
            cv_.notify_all();
            lk.unlock();
            return;  // a connection opened after Close is closed here, outside the lock
        }
        auto now = Clock::now();
        idle_.push_back(PoolEntry{std::move(*session), now, now});
        cv_.notify_one();
    }
}

void Pool::Close() {
    std::vector<PoolEntry> idle;
    std::thread ahead;
    {
        std::lock_guard lk(mu_);
        closed_ = true;
        idle.swap(idle_);
        open_ -= static_cast<int>(idle.size());
        ahead.swap(ahead_);
        cv_.notify_all();
    }
    if (ahead.joinable()) ahead.join();
}

bool Pool::ThreadHoldsTx(std::thread::id thread) const {
    std::lock_guard lk(mu_);
    return tx_threads_.contains(thread);
}

void Pool::NoteTxBegin(std::thread::id thread) {
    std::lock_guard lk(mu_);
    ++tx_threads_[thread];
}

void Pool::NoteTxEnd(std::thread::id thread) {
    std::lock_guard lk(mu_);
    auto it = tx_threads_.find(thread);
    if (it != tx_threads_.end() && --it->second <= 0) tx_threads_.erase(it);
}

int Pool::OpenCount() const {
    std::lock_guard lk(mu_);
    return open_;
}

int Pool::IdleCount() const {
    std::lock_guard lk(mu_);
    return static_cast<int>(idle_.size());
}

}  // namespace tellam::platform::sql
