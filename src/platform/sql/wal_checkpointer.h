#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/pool.h"

namespace tellam::platform::sql {

// Copies the write-ahead log back into the data file from one background
// thread, so that no commit pays for it. Left to itself, the engine runs that
// checkpoint inside whichever commit makes the log cross 1000 pages: that
// commit then reads, decrypts and writes back every page of the log and
// syncs the data file before it returns, which is the long tail of a
// checkout. Here each commit only reports the log's length (the engine's
// log hook, which also turns the engine's own checkpoints off), and the
// thread runs a passive checkpoint, which waits for no reader or writer, once
// `pages` pages wait for it or the log has been still for `idle` (and a
// restarting one when writes never pause, see WalCheckpoints::restartPages). It borrows
// a pooled connection for the checkpoint and is started by the first commit.
class WalCheckpointer {
public:
    explicit WalCheckpointer(WalCheckpoints options);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // The pool whose connections it borrows; it opens sessions that report
    // to this checkpointer, so it is made after it.
    void Attach(std::weak_ptr<Pool> pool);

    // From the engine's log hook after a commit: `logPages` pages are in the
    // log now. Never waits for a checkpoint.
    void NoteCommit(int64_t logPages);

    // Called before a transaction of the pool begins: waits while a
    // restarting checkpoint is due or runs (see WalCheckpoints::restartPages),
    // for a second at most. A passive one holds no writer back.
    void WaitForRestart();
    // Whether a restarting checkpoint is due or runs: a transaction then
    // takes no more writers in (it would hold the restart back).
    bool RestartWanted() const;

    // Ends the thread, after the checkpoint it may be running. Commits
    // after that are left in the log for the checkpoint at stop.
    void Stop();

    CheckpointStats Stats() const;

private:
    void Run();
    // Whether a checkpoint is due now; otherwise when to look again
    // (time_point::max(): at the next commit). Called with `mu_` held.
    bool Due(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& next) const;
    void Checkpoint(bool restart, int64_t commits);
    // Passive checkpoints on `session` ahead of a restart, until little of
    // the log is left to copy.
    void CatchUp(Session& session);
    // Called with `mu_` held.
    bool restartDue() const;

    const WalCheckpoints options_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::weak_ptr<Pool> pool_;
    std::thread thread_;
    bool started_ = false;
    bool stopping_ = false;
    bool waitingForCommit_ = false;
    bool restarting_ = false;
    bool catchingUp_ = false;
    std::condition_variable restarted_;
    // The log's length at the last commit and when the last checkpoint
    // began, whether a commit came after that, and whether that checkpoint
    // left part of the log behind.
    int64_t logPages_ = 0;
    int64_t logAtRun_ = 0;
    bool committedSinceRun_ = false;
    bool lastIncomplete_ = false;
    std::chrono::steady_clock::time_point lastCommit_{};
    std::chrono::steady_clock::time_point lastRun_{};
    CheckpointStats stats_;
};

}  // namespace tellam::platform::sql
