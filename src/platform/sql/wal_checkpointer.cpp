#include "platform/sql/wal_checkpointer.h"

#include <limits>

#include "base/signal_stack.h"
#include "platform/sql/errors.h"

namespace tellam::platform::sql {

using Clock = std::chrono::steady_clock;

WalCheckpointer::WalCheckpointer(WalCheckpoints options) : options_(std::move(options)) {}

WalCheckpointer::~WalCheckpointer() { Stop(); }

void WalCheckpointer::Attach(std::weak_ptr<Pool> pool) {
    std::lock_guard lk(mu_);
    pool_ = std::move(pool);
}

void WalCheckpointer::NoteCommit(int64_t logPages) {
    std::lock_guard lk(mu_);
    ++stats_.commits;
    // A log shorter than at the last commit was started again from its
    // beginning. (Two connections' reports may also arrive out of order;
    // that only brings the next checkpoint forward.)
    if (logPages < logPages_) {
        logAtRun_ = 0;
        stats_.loggedPages += logPages;
    } else {
        stats_.loggedPages += logPages - logPages_;
    }
    logPages_ = logPages;
    committedSinceRun_ = true;
    lastCommit_ = Clock::now();
    if (stopping_) return;
    if (!started_) {
        started_ = true;
        thread_ = std::thread([this] {
            base::UseSignalStack();
            Run();
        });
        return;
    }
    // The thread sleeps until the log has been still long enough and looks
    // again then; a commit wakes it only when it waits for no time or the
    // log has grown by a checkpoint's worth.
    if (waitingForCommit_ || logPages_ - logAtRun_ >= options_.pages) cv_.notify_one();
}

bool WalCheckpointer::Due(Clock::time_point now, Clock::time_point& next) const {
    next = Clock::time_point::max();
    if (committedSinceRun_) {
        if (logPages_ - logAtRun_ >= options_.pages) return true;
        next = lastCommit_ + options_.idle;
    } else if (lastIncomplete_) {
        // Readers kept part of the log from the file: tried again later,
        // also when nothing is committed meanwhile.
        next = lastRun_ + options_.idle;
    } else {
        return false;
    }
    return now >= next;
}

void WalCheckpointer::Run() {
    std::unique_lock lk(mu_);
    while (!stopping_) {
        Clock::time_point next;
        if (!Due(Clock::now(), next)) {
            waitingForCommit_ = next == Clock::time_point::max();
            if (waitingForCommit_) {
                cv_.wait(lk);
            } else {
                cv_.wait_until(lk, next);
            }
            waitingForCommit_ = false;
            continue;
        }
        committedSinceRun_ = false;
        logAtRun_ = logPages_;
        const bool restart = logPages_ >= options_.restartPages;
        const int64_t commits = stats_.commits;
        lk.unlock();
        Checkpoint(restart, commits);
        lk.lock();
    }
}

void WalCheckpointer::Checkpoint(bool restart, int64_t commits) {
    if (options_.beforeCheckpointForTesting) options_.beforeCheckpointForTesting();
    std::shared_ptr<Pool> pool;
    {
        std::lock_guard lk(mu_);
        pool = pool_.lock();
    }
    Result<Rows> rows = Fail(ErrClosed);
    if (pool) {
        auto entry = pool->Take();
        if (entry) {
            if (restart) {
                {
                    std::lock_guard lk(mu_);
                    catchingUp_ = true;
                }
                CatchUp(*entry->session);
                std::lock_guard lk(mu_);
                catchingUp_ = false;
            }
            if (restart) {
                // The engine's restart waits for the writer and the readers
                // by polling, which a writer that never pauses would outrun:
                // new transactions wait here meanwhile instead. The
                // connection is taken first, so none of them holds one the
                // checkpoint would wait for.
                std::lock_guard lk(mu_);
                restarting_ = true;
            }
            // Passive: copies what no reader still needs, without waiting for
            // readers or holding writers back.
            rows = entry->session->Query(restart ? "PRAGMA wal_checkpoint(RESTART)" : "PRAGMA wal_checkpoint(PASSIVE)",
                                         {}, WriteGuard::Allow);
            pool->Give(std::move(*entry));
        } else {
            rows = Fail(entry.error());
        }
    }
    std::lock_guard lk(mu_);
    restarting_ = false;
    // Writers also wait for a restart that was due but had not begun.
    restarted_.notify_all();
    ++stats_.runs;
    if (restart) ++stats_.restarts;
    stats_.lastRunCommits = commits;
    lastRun_ = Clock::now();
    if (!rows || rows->rows.empty()) {
        ++stats_.failures;
        lastIncomplete_ = true;
        return;
    }
    const Row& r = rows->rows.front();
    stats_.lastLogPages = r.Get<int64_t>(1);
    stats_.lastBackfilled = r.Get<int64_t>(2);
    lastIncomplete_ = stats_.lastBackfilled < stats_.lastLogPages;
}

void WalCheckpointer::CatchUp(Session& session) {
    // A restart holds every writer back while it copies what is left of the
    // log and syncs the data file; copied first with the writers going on,
    // pass after pass while each leaves less behind, what is left is only
    // what they committed during the last pass. Readers that hold part of
    // the log back stop the passes: the restart waits for them anyway.
    constexpr int kPasses = 8;
    constexpr int64_t kFewPages = 64;
    int64_t left = std::numeric_limits<int64_t>::max();
    for (int pass = 0; pass < kPasses; ++pass) {
        auto rows = session.Query("PRAGMA wal_checkpoint(PASSIVE)", {}, WriteGuard::Allow);
        if (!rows || rows->rows.empty()) return;
        const Row& r = rows->rows.front();
        const int64_t now = r.Get<int64_t>(1) - r.Get<int64_t>(2);
        if (now >= left || now <= kFewPages) return;
        left = now;
    }
}

void WalCheckpointer::WaitForRestart() {
    // A restart waits for every reader, and a long one (a backup being
    // copied) would hold the till for as long: past this a transaction goes
    // ahead, and the restart may have to wait for a pause in the writes.
    constexpr auto kLongest = std::chrono::seconds(1);
    std::unique_lock lk(mu_);
    restarted_.wait_for(lk, kLongest, [&] { return stopping_ || (!restarting_ && !restartDue()); });
}

bool WalCheckpointer::RestartWanted() const {
    std::lock_guard lk(mu_);
    return restarting_ || restartDue();
}

bool WalCheckpointer::restartDue() const {
    // The log has reached the restart's length and grown by a checkpoint's
    // worth since the last one began: the thread takes it next. A writer
    // that went ahead before the thread is scheduled (a busy machine) would
    // let the log grow past the length meant to bound it.
    // Not while the thread copies the log ahead of the restart: it is
    // running, and the passes are few.
    return !catchingUp_ && committedSinceRun_ && logPages_ >= options_.restartPages &&
           logPages_ - logAtRun_ >= options_.pages;
}

void WalCheckpointer::Stop() {
    std::thread thread;
    {
        std::lock_guard lk(mu_);
        stopping_ = true;
        thread.swap(thread_);
        cv_.notify_all();
        restarted_.notify_all();
    }
    if (thread.joinable()) thread.join();
}

CheckpointStats WalCheckpointer::Stats() const {
    std::lock_guard lk(mu_);
    return stats_;
}

}  // namespace tellam::platform::sql
