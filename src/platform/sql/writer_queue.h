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
//
// A writer that may share its transaction (see DB::WithTx) says so when it
// enters; the holder of the turn may then hand the turn, with its open
// transaction, to the writer at the front of the queue instead of letting
// it go, so that the two end with one commit. Only a writer already waiting
// is handed one (nobody waits for company), and only the front one, so the
// writers still take their turns in the order they came.
struct TxGroup;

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
        // When the writer at the front of the queue entered as one that may
        // share, hands it this turn and `group`, the transaction it joins,
        // and returns true: this turn is empty then. Otherwise (nobody
        // waits, or the front one must run alone) keeps the turn.
        [[nodiscard]] bool HandTo(const std::shared_ptr<TxGroup>& group);
        explicit operator bool() const { return queue_ != nullptr; }
        // The transaction this turn was handed with, null for a turn taken
        // with the lock free (a transaction of its own begins then).
        const std::shared_ptr<TxGroup>& group() const { return group_; }

    private:
        friend class WriterQueue;
        Turn(std::shared_ptr<WriterQueue> queue, std::shared_ptr<TxGroup> group)
            : queue_(std::move(queue)), group_(std::move(group)) {}
        // Kept alive by the turn: a transaction may outlive its handle.
        std::shared_ptr<WriterQueue> queue_;
        std::shared_ptr<TxGroup> group_;
    };

    // `busyTimeout`: how long a writer waits for the lock in all, its turn
    // and the engine's lock together. Made with std::make_shared.
    explicit WriterQueue(std::chrono::milliseconds busyTimeout) : busyTimeout_(busyTimeout) {}
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

    // Waits for the caller's turn until `deadline`: past it ErrBusy, as the
    // engine's own wait for the lock ends; ErrClosed once closed. `shares`:
    // the caller may be handed a turn with a transaction to join (see
    // Turn::HandTo), which it then must run its part in and pass on or end.
    [[nodiscard]] Result<Turn> Enter(std::chrono::steady_clock::time_point deadline, bool shares = false);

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
        bool shares = false;
        // Set by the holder that handed it the turn, which also took it off
        // the list.
        bool handed = false;
        std::shared_ptr<TxGroup> group;
    };
    void Release();
    bool Hand(const std::shared_ptr<TxGroup>& group);

    const std::chrono::milliseconds busyTimeout_;
    mutable std::mutex mu_;
    bool held_ = false;
    bool closed_ = false;
    // In order of arrival; the front one is next.
    std::list<Waiter*> waiting_;
};

}  // namespace tellam::platform::sql
