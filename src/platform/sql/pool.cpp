#include "platform/sql/pool.h"

#include <fmt/format.h>

#include "platform/sql/errors.h"

namespace tellam::platform::sql {

using Clock = std::chrono::steady_clock;

Pool::Pool(Dialect dialect, PoolLimits limits, Opener opener)
    : dialect_(dialect), limits_(limits), opener_(std::move(opener)) {}

bool Pool::Expired(const PoolEntry& e, Clock::time_point now) const {
    if (limits_.max_lifetime.count() > 0 && now - e.created >= limits_.max_lifetime) return true;
    if (limits_.max_idle_time.count() > 0 && now - e.returned >= limits_.max_idle_time) return true;
    return false;
}

Result<PoolEntry> Pool::Take(bool* holds_tx) {
    const auto deadline = Clock::now() + limits_.wait_timeout;
    std::unique_lock lk(mu_);
    if (holds_tx != nullptr) *holds_tx = tx_threads_.contains(std::this_thread::get_id());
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
        if (CanOpen()) {
            ++open_;
            lk.unlock();
            auto session = opener_();
            if (!session) {
                lk.lock();
                --open_;
                cv_.notify_one();
                return std::unexpected(session.error());
            }
            auto now = Clock::now();
            return PoolEntry{std::move(*session), now, now};
        }
        bool ready = cv_.wait_until(lk, deadline, [&] { return closed_ || !idle_.empty() || CanOpen(); });
        if (!ready) {
            return Fail(KindError(ErrPoolTimeout, fmt::format("{} 个连接都在使用中", limits_.max_open)));
        }
    }
}

void Pool::Give(PoolEntry entry) {
    if (!entry.session) return;
    auto now = Clock::now();
    std::unique_lock lk(mu_);
    bool keep = !closed_ && !entry.session->Broken() && limits_.max_idle > 0 &&
                static_cast<int>(idle_.size()) < limits_.max_idle &&
                !(limits_.max_lifetime.count() > 0 && now - entry.created >= limits_.max_lifetime);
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

void Pool::Close() {
    std::vector<PoolEntry> idle;
    {
        std::lock_guard lk(mu_);
        closed_ = true;
        idle.swap(idle_);
        open_ -= static_cast<int>(idle.size());
        cv_.notify_all();
    }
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

int Pool::open_count() const {
    std::lock_guard lk(mu_);
    return open_;
}

int Pool::idle_count() const {
    std::lock_guard lk(mu_);
    return static_cast<int>(idle_.size());
}

}  // namespace tellam::platform::sql
