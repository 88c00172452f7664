/*
 * Copies one SQLite database into another through the engine's backup interface, on two private
 * connections. Both are opened and probed first, then the copy is stepped until it is done, fails
 * for good, is cancelled or runs out of attempts. Results are judged by their primary code, since
 * the connections report extended ones.
 */
#include "platform/sql/online_backup.h"

#include <algorithm>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "platform/sql/errors.h"
#include "sqlite3.h"

namespace tellam::platform::sql {

namespace {

// Without a connection there is no message to ask for, so the generic text for the code is used.
Error EngineCause(sqlite3* db, int rc) {
    const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return Error::WithDetail(fmt::format("SQLite 错误 {}（{}）", rc, sqlite3_errstr(rc)),
                             fmt::format("SQLite {}: {}", rc, msg));
}

// One connection of the copy's own. The first read proves the key: a file
// keyed otherwise fails here, not halfway through the copy.
class Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Also needed after a failed open, because SQLite usually hands out a handle even then.
    // Closing null does nothing.
    ~Handle() { sqlite3_close_v2(db_); }

    Status Open(const std::string& target, std::chrono::milliseconds busyTimeout) {
        const int flags = SQLITE_OPEN_URI | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                          SQLITE_OPEN_EXRESCODE;
        int rc = sqlite3_open_v2(target.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) return Fail(EngineCause(db_, rc));
        // SQLite takes the time-out as an int, so longer waits are capped at its maximum instead
        // of wrapping round.
        sqlite3_busy_timeout(db_, static_cast<int>(std::min<int64_t>(busyTimeout.count(), std::numeric_limits<int>::max())));
        // A file that is not ours may carry schema code; none of it runs here.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        // A file locked by another connection is read by the step loop,
        // which waits for it.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
            return Fail(EngineCause(db_, rc));
        return Ok();
    }
    sqlite3* Get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

Status OnlineBackup(const std::string& destTarget, const std::string& sourceTarget, std::stop_token stop,
                    const BackupRetry& retry) {
    Handle dest;
    if (auto st = dest.Open(destTarget, retry.busyTimeout); !st) return Fail(Error::Wrap("打开目标数据库失败", st.error()));
    Handle src;
    if (auto st = src.Open(sourceTarget, retry.busyTimeout); !st) return Fail(Error::Wrap("打开源数据库失败", st.error()));

    // SQLite records a failure to start the backup on the destination connection, which is why the
    // error is read from there.
    sqlite3_backup* backup = sqlite3_backup_init(dest.Get(), "main", src.Get(), "main");
    if (backup == nullptr) {
        return Fail(Error::Wrap("初始化备份失败", EngineCause(dest.Get(), sqlite3_errcode(dest.Get()))));
    }
    // Declared after both handles and so destroyed before them: the backup has to be finished
    // while its connections are still open.
    struct Finish {
        sqlite3_backup* b;
        ~Finish() { sqlite3_backup_finish(b); }
    } finish{backup};

    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        // Cancellation is noticed between attempts; a step already running, including its wait for
        // a lock, is not interrupted.
        if (stop.stop_requested()) return Fail(base::ErrCanceled);
        const int rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_DONE) return Ok();
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, SQLITE_BUSY, and
        // is retried like it.
        const int primary = rc & 0xff;
        if (primary != SQLITE_OK && primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
            return Fail(Error::Wrap("备份失败", EngineCause(dest.Get(), rc)));
        }
        std::this_thread::sleep_for(retry.pause);
    }
    // Reached when the attempts run out, or at once if none are allowed. The defaults add up to
    // 4000 × 5 ms = 20 seconds of pauses, besides the time spent waiting for locks.
    return Fail("备份超时：数据库持续被占用");
}

}  // namespace tellam::platform::sql
