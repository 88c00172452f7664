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

PoolEntry Pool::TakeIdle(Use use) {
    // The newest idle connection, unless it is the writer's and another
    // one waits: a read holding the writer's connection would send the
    // next transaction to a connection with a cold cache.
    auto pick = std::prev(idle_.end());
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        const bool writers = it->session.get() == writer_;
        if (writers == (use != Use::Read)) {
            pick = std::prev(it.base());
            break;
        }
    }
    PoolEntry e = std::move(*pick);
    idle_.erase(pick);
    if (use == Use::Write) writer_ = e.session.get();
    return e;
}

Result<PoolEntry> Pool::Take(bool* holds_tx, Use use) {
    const auto deadline = Clock::now() + limits_.waitTimeout;
    std::unique_lock lk(mu_);
    const bool in_tx = tx_threads_.contains(std::this_thread::get_id());
    if (holds_tx != nullptr) *holds_tx = in_tx;
    // Counted among the waiters from its first wait until it returns (some
    // returns come with the lock given up).
    struct Waiter {
        std::unique_lock<std::mutex>& lk;
        int& waiting;
        bool counted = false;
        ~Waiter() {
            if (!counted) return;
            if (!lk.owns_lock()) lk.lock();
            --waiting;
        }
    } waiter{lk, waiting_};
    for (;;) {
        if (closed_) return Fail(ErrClosed);
        if (!idle_.empty()) {
            PoolEntry e = TakeIdle(use);
            lk.unlock();
            if (!Expired(e, Clock::now()) && e.session->LooksAlive()) return e;
            lk.lock();
            if (writer_ == e.session.get()) writer_ = nullptr;
            lk.unlock();
            e.session.reset();  // closed outside the lock: MySQL says goodbye to the server
            lk.lock();
            --open_;
            continue;
        }
        if (CanOpen() || in_tx) {
            // While the server is known to fail, one caller at a time finds
            // out whether it is back; the others hear the failure at once
            // instead of each waiting for the connect time-out. A caller
            // who has waited already is not the one: it would take its wait
            // and a connect time-out.
            if (down_ && (probing_ || waiter.counted)) return Fail(*down_);
            const bool probe = down_.has_value();
            if (probe) probing_ = true;
            ++open_;
            lk.unlock();
            auto session = opener_();
            lk.lock();
            if (probe) probing_ = false;
            if (!session) {
                --open_;
                down_ = session.error();
                cv_.notify_all();
                return std::unexpected(session.error());
            }
            down_.reset();
            StartOpeningAhead();
            if (use == Use::Write) writer_ = session->get();
            auto now = Clock::now();
            return PoolEntry{std::move(*session), now, now};
        }
        // The connections waited for belong to a server that stopped
        // answering: they come back broken, if at all.
        if (down_) return Fail(*down_);
        if (!waiter.counted) {
            if (limits_.maxWaiting > 0 && waiting_ >= limits_.maxWaiting) {
                return Fail(KindError(ErrPoolFull, fmt::format("{} 个连接和 {} 个等待名额都已占满，请稍后重试",
                                                               limits_.maxOpen, waiting_)));
            }
            ++waiting_;
            waiter.counted = true;
        }
        bool ready =
            cv_.wait_until(lk, deadline, [&] { return closed_ || !idle_.empty() || CanOpen() || down_.has_value(); });
        if (!ready) {
            return Fail(KindError(ErrPoolTimeout, fmt::format("{} 个连接都在使用中", limits_.maxOpen)));
        }
    }
}

void Pool::Give(PoolEntry entry) {
    if (!entry.session) return;
    auto now = Clock::now();
    const std::optional<Error> broken = entry.session->Broken();
    std::unique_lock lk(mu_);
    // A connection that failed for its server tells the callers waiting for
    // one; one that comes back whole says the server answers again.
    if (broken) {
        down_ = broken;
        cv_.notify_all();
    } else {
        down_.reset();
    }
    bool keep = !closed_ && !broken && limits_.maxIdle > 0 &&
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
    if (writer_ == entry.session.get()) writer_ = nullptr;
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

int Pool::WaitingCount() const {
    std::lock_guard lk(mu_);
    return waiting_;
}

}  // namespace tellam::platform::sql
