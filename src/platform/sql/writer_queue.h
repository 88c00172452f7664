#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "base/error.h"

namespace tellam::platform::sql {

// The writers of one SQLite database in this process, taking turns at its
// write lock first come, first served. Left to the engine, a writer that
// finds the lock taken sleeps in growing steps (up to 100 ms at a time) and
// so wakes long after the lock was let go, while a later writer may take it
// first: under a few busy tills that is the long tail of a checkout. Here a
// writer waits for its turn before it takes a connection, so a waiting
// writer holds none, and it is woken the moment the writer ahead is done.
// The engine's lock still decides between this process and others (a
// backup, a second program).
class WriterQueue : public std::enable_shared_from_this<WriterQueue> {
public:
    class Turn {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept = default;
        Turn& operator=(Turn&& other) noexcept;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { Leave(); }

        // Hands the turn to the next writer; again, or on an empty turn, nothing.
        void Leave();
        explicit operator bool() const { return queue_ != nullptr; }

    private:
        friend class WriterQueue;
        explicit Turn(std::shared_ptr<WriterQueue> queue) : queue_(std::move(queue)) {}
        // Kept alive by the turn: a transaction may outlive its handle.
        std::shared_ptr<WriterQueue> queue_;
    };

    // `busyTimeout`: how long a writer waits for the lock in all, its turn
    // and the engine's lock together. Made with std::make_shared.
    explicit WriterQueue(std::chrono::milliseconds busyTimeout) : busyTimeout_(busyTimeout) {}
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

    // Waits for the caller's turn until `deadline`: past it ErrBusy, as the
    // engine's own wait for the lock ends; ErrClosed once closed.
    [[nodiscard]] Result<Turn> Enter(std::chrono::steady_clock::time_point deadline);

    // Wakes the waiting writers with ErrClosed and refuses later ones; a
    // writer holding its turn keeps it until it leaves.
    void Close();

    // For tests: writers waiting for their turn, not counting the holder.
    int Waiting() const;
    // Whether a writer holds its turn or waits for one.
    bool Busy() const;

private:
    struct Waiter {
        std::condition_variable cv;
    };
    void Release();

    const std::chrono::milliseconds busyTimeout_;
    mutable std::mutex mu_;
    bool held_ = false;
    bool closed_ = false;
    // In order of arrival; the front one is next.
    std::list<Waiter*> waiting_;
};

}  // namespace tellam::platform::sql
