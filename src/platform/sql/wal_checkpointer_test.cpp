#include "platform/sql/wal_checkpointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sql/db.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono_literals;
using tellam::testing::Eventually;
using tellam::testing::TempDir;

constexpr int64_t kPageBytes = 4096;

// A gate the checkpoint thread waits at before each checkpoint while it is
// closed; the test learns when the thread has arrived.
class Gate {
public:
    void Close() {
        std::lock_guard lk(mu_);
        open_ = false;
    }
    void Open() {
        std::lock_guard lk(mu_);
        open_ = true;
        cv_.notify_all();
    }
    void Pass() {
        std::unique_lock lk(mu_);
        ++arrived_;
        cv_.notify_all();
        cv_.wait(lk, [&] { return open_; });
    }
    bool WaitArrived(int n) {
        std::unique_lock lk(mu_);
        return cv_.wait_for(lk, 30s, [&] { return arrived_ >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = true;
    int arrived_ = 0;
};

class BackgroundCheckpoints : public ::testing::Test {
protected:
    std::shared_ptr<DB> Open(WalCheckpoints checkpoints) {
        SQLiteOptions o;
        o.target = file().string();
        o.checkpoints = std::move(checkpoints);
        auto db = DB::OpenSQLite(o);
        if (!db) throw std::runtime_error(db.error().Text());
        if (!(*db)->Exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, payload BLOB)")) {
            throw std::runtime_error("create the table");
        }
        return *db;
    }

    // `commits` transactions of `pages` pages of new rows each.
    static void Write(DB& db, int commits, int pages) {
        for (int c = 0; c < commits; ++c) {
            Status st = db.WithTx([&](Tx& tx) -> Status {
                for (int i = 0; i < pages; ++i) TL_TRY(tx.Exec("INSERT INTO t (payload) VALUES (zeroblob(4000))"));
                return Ok();
            });
            ASSERT_TRUE(st) << st.error().Text();
        }
    }

    std::filesystem::path file() const { return dir_.path() / "t.db"; }
    int64_t LogBytes() const {
        std::error_code ec;
        auto n = std::filesystem::file_size(file().string() + "-wal", ec);
        return ec ? 0 : static_cast<int64_t>(n);
    }

    TempDir dir_;
};

TEST_F(BackgroundCheckpoints, NoCommitRunsOneAndTheThreadCopiesTheLogBack) {
    Gate gate;
    WalCheckpoints options;
    options.beforeCheckpointForTesting = [&] { gate.Pass(); };
    gate.Close();
    auto db = Open(options);
    struct OpenAtEnd {
        Gate& gate;
        ~OpenAtEnd() { gate.Open(); }
    } openAtEnd{gate};

    // 2,400 pages: the engine's own checkpoint would have run inside the
    // commits that crossed 1,000, and the log would have started again.
    Write(*db, 40, 60);
    ASSERT_TRUE(gate.WaitArrived(1));
    EXPECT_GE(LogBytes(), 2000 * kPageBytes) << "a commit copied the log back itself";
    EXPECT_EQ(db->Checkpoints().runs, 0);
    EXPECT_GE(db->Checkpoints().loggedPages, 2400);

    gate.Open();
    ASSERT_TRUE(Eventually([&] { return db->Checkpoints().runs >= 1; }));
    const CheckpointStats s = db->Checkpoints();
    EXPECT_EQ(s.failures, 0);
    EXPECT_GT(s.lastLogPages, 0);
    EXPECT_EQ(s.lastBackfilled, s.lastLogPages);
    EXPECT_EQ((*db->QueryRow("SELECT COUNT(*) FROM t"))->Get<int64_t>(0), 40 * 60);
}

TEST_F(BackgroundCheckpoints, AQuietLogIsCopiedBackAfterTheIdleTime) {
    WalCheckpoints options;
    options.idle = 20ms;
    auto db = Open(options);
    Write(*db, 1, 3);  // far below the page threshold
    ASSERT_TRUE(Eventually([&] { return db->Checkpoints().runs >= 1; }));
    EXPECT_EQ(db->Checkpoints().lastBackfilled, db->Checkpoints().lastLogPages);
}

TEST_F(BackgroundCheckpoints, TheLogStaysBoundedUnderWritesThatNeverPause) {
    WalCheckpoints options;
    options.pages = 64;
    options.restartPages = 256;
    options.idle = 10ms;
    options.logKeepBytes = int64_t{1} << 20;
    // The first checkpoint waits until the log has reached the restart's
    // length: where the thread's passive runs keep up by themselves (a fast
    // disk, a quiet machine) they alone would bound the log, and the
    // restart that bounds it when they cannot would go unchecked.
    std::atomic<DB*> seen = nullptr;
    std::atomic<bool> held = false;
    options.beforeCheckpointForTesting = [&seen, &held, restartPages = options.restartPages] {
        if (held.exchange(true)) return;
        const bool reached = Eventually([&] {
            DB* d = seen.load();
            return d != nullptr && d->Checkpoints().loggedPages >= restartPages;
        });
        if (!reached) ADD_FAILURE() << "the log never reached the restart's length";
    };
    auto db = Open(options);
    seen = db.get();
    int64_t largest = 0;
    // 3,000 pages in all, about 12 MB, commit after commit.
    for (int round = 0; round < 30; ++round) {
        Write(*db, 4, 25);
        largest = std::max(largest, LogBytes());
    }
    EXPECT_LT(largest, int64_t{3} << 20);
    {
        const CheckpointStats s = db->Checkpoints();
        EXPECT_GT(s.restarts, 0) << "runs " << s.runs << " commits " << s.commits << " logged " << s.loggedPages
                                 << " last log " << s.lastLogPages << " backfilled " << s.lastBackfilled;
    }
    EXPECT_EQ(db->Checkpoints().failures, 0);

    // After a pause the passive checkpoint copies the whole log, and the
    // next writer starts it again, cut back to the size kept.
    ASSERT_TRUE(Eventually([&] {
        const CheckpointStats s = db->Checkpoints();
        return s.lastRunCommits == s.commits && s.lastBackfilled == s.lastLogPages;
    }));
    Write(*db, 1, 1);
    EXPECT_LE(LogBytes(), options.logKeepBytes);
}

// The writers wait for their turn and then for a due restart; the restart
// takes its connection outside their queue, so it waits for none of them.
TEST_F(BackgroundCheckpoints, WritersAtOnceLetTheRestartThroughAndTheLogStaysBounded) {
    WalCheckpoints options;
    options.pages = 64;
    options.restartPages = 256;
    options.idle = 10ms;
    auto db = Open(options);
    std::atomic<int64_t> largest = 0;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&] {
            for (int round = 0; round < 30; ++round) {
                Write(*db, 1, 25);
                const int64_t now = LogBytes();
                for (int64_t seen = largest; now > seen && !largest.compare_exchange_weak(seen, now);) {
                }
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_LT(largest, int64_t{3} << 20);
    auto rows = db->QueryRow("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(rows && *rows);
    EXPECT_EQ((*rows)->Get<int64_t>(0), 4 * 30 * 25);
    const CheckpointStats s = db->Checkpoints();
    EXPECT_GT(s.restarts, 0);
    EXPECT_EQ(s.failures, 0);
}

TEST_F(BackgroundCheckpoints, StopEndsTheThreadAndLaterCommitsStayInTheLog) {
    WalCheckpoints options;
    options.pages = 8;
    auto db = Open(options);
    Write(*db, 1, 10);
    ASSERT_TRUE(Eventually([&] { return db->Checkpoints().runs >= 1; }));
    db->StopCheckpoints();
    const int64_t runs = db->Checkpoints().runs;
    Write(*db, 3, 10);
    EXPECT_EQ(db->Checkpoints().runs, runs);
    // The checkpoint at stop runs alone now and empties the log.
    auto row = db->QueryRow("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->Get<int64_t>(0), 0);
    EXPECT_EQ(LogBytes(), 0);
}

TEST_F(BackgroundCheckpoints, OffLeavesTheCheckpointsToTheEngine) {
    WalCheckpoints options;
    options.background = false;
    auto db = Open(options);
    Write(*db, 40, 60);
    EXPECT_EQ(db->Checkpoints().commits, 0);
    // The engine started the log again after its checkpoint at 1,000 pages.
    EXPECT_LT(LogBytes(), 1500 * kPageBytes);
}

}  // namespace
}  // namespace tellam::platform::sql
