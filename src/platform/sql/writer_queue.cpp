#include "platform/sql/writer_queue.h"

#include <fmt/format.h>

#include "platform/sql/errors.h"

namespace tellam::platform::sql {

WriterQueue::Turn& WriterQueue::Turn::operator=(Turn&& other) noexcept {
    if (this != &other) {
        Leave();
        queue_ = std::move(other.queue_);
        group_ = std::move(other.group_);
        other.queue_.reset();
        other.group_.reset();
    }
    return *this;
}

void WriterQueue::Turn::Leave() {
    if (!queue_) return;
    queue_->Release();
    queue_.reset();
    group_.reset();
}

bool WriterQueue::Turn::HandTo(const std::shared_ptr<TxGroup>& group) {
    if (!queue_ || !queue_->Hand(group)) return false;
    queue_.reset();
    group_.reset();
    return true;
}

Result<WriterQueue::Turn> WriterQueue::Enter(std::chrono::steady_clock::time_point deadline, bool shares) {
    std::unique_lock lk(mu_);
    if (closed_) return Fail(ErrClosed);
    if (!held_ && waiting_.empty()) {
        held_ = true;
        return Turn(shared_from_this(), nullptr);
    }
    Waiter me;
    me.shares = shares;
    auto place = waiting_.insert(waiting_.end(), &me);
    const bool mine = me.cv.wait_until(
        lk, deadline, [&] { return me.handed || closed_ || (!held_ && waiting_.front() == &me); });
    // A turn handed over carries a transaction other writers wait on: it is
    // taken even once the queue is closed, and passed on or ended.
    if (me.handed) return Turn(shared_from_this(), std::move(me.group));
    waiting_.erase(place);
    if (mine && !closed_) {
        held_ = true;
        return Turn(shared_from_this(), nullptr);
    }
    // Not at the front with the lock free, so the writers behind need no
    // wake-up: the one ahead of them is still there, or the turn is held.
    if (closed_) return Fail(ErrClosed);
    return Fail(
        EngineFailure(ErrBusy, fmt::format("writers of this process: no turn at the write lock within {} ms",
                                           busyTimeout_.count())));
}

void WriterQueue::Release() {
    std::lock_guard lk(mu_);
    held_ = false;
    if (!waiting_.empty()) waiting_.front()->cv.notify_one();
}

bool WriterQueue::Hand(const std::shared_ptr<TxGroup>& group) {
    std::lock_guard lk(mu_);
    if (waiting_.empty() || !waiting_.front()->shares) return false;
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    next->handed = true;
    next->group = group;
    next->cv.notify_one();
    return true;
}

void WriterQueue::Close() {
    std::lock_guard lk(mu_);
    closed_ = true;
    for (Waiter* w : waiting_) w->cv.notify_one();
}

bool WriterQueue::Busy() const {
    std::lock_guard lk(mu_);
    return held_ || !waiting_.empty();
}

int WriterQueue::Waiting() const {
    std::lock_guard lk(mu_);
    return static_cast<int>(waiting_.size());
}

}  // namespace tellam::platform::sql
