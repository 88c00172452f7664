// Writers of one SQLite database that end with one commit (DB::WithTx): a
// held transaction keeps the write lock while writers queue behind it in a
// known order, so that they then share a transaction deterministically.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/sql/db.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;
using tellam::testing::Eventually;
using tellam::testing::TempDir;

const Error kRefused = Error::New("余额不足");


class SharedCommits : public ::testing::Test {
protected:
    // No writer is kept out for the time a transaction has been open: on a
    // busy machine a woken thread may take longer than the bound.
    std::shared_ptr<DB> Open(milliseconds busy = seconds(30), std::chrono::microseconds held = seconds(30)) {
        SQLiteOptions o;
        o.target = (dir_.path() / "shared.db").string();
        o.busyTimeout = busy;
        o.shared.held = held;
        o.refuseCommitForTesting = [this] { return Refusing(); };
        auto db = DB::OpenSQLite(o);
        if (!db) throw std::runtime_error(db.error().Text());
        if (!(*db)->Exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, writer INTEGER NOT NULL UNIQUE)")) {
            throw std::runtime_error("create the table");
        }
        return *db;
    }

    // Hooks the commit: while `refuse_` is set every commit is refused;
    // `atCommit_`, when set, runs in each commit first.
    bool Refusing() {
        std::function<void()> hook;
        {
            std::lock_guard lk(mu_);
            hook = atCommit_;
        }
        if (hook) hook();
        return refuse_.load();
    }

    // Queues one writer per part behind a held transaction, in order, and
    // lets them go; returns what each was told. `part(i, tx)` is writer i's;
    // `told(i)` runs on writer i's thread as soon as it has its answer.
    std::vector<Status> Queue(DB& db, int writers, const std::function<Status(int, Tx&)>& part,
                              const std::function<void(int)>& told = nullptr) {
        auto held = db.Begin();
        EXPECT_TRUE(held) << held.error().Text();
        std::vector<std::future<Status>> futures;
        for (int i = 1; i <= writers; ++i) {
            futures.push_back(std::async(std::launch::async, [&db, &part, &told, i] {
                Status st = db.WithTx([&](Tx& tx) { return part(i, tx); });
                if (told) told(i);
                return st;
            }));
            EXPECT_TRUE(Eventually([&] { return db.Stats().writersWaiting == i; }));
        }
        EXPECT_TRUE((*held)->Commit());
        std::vector<Status> out;
        for (auto& f : futures) out.push_back(f.get());
        return out;
    }

    static Status Insert(Tx& tx, int writer) {
        TL_TRY(tx.Exec("INSERT INTO t (writer) VALUES (?)", {int64_t{writer}}));
        return Ok();
    }

    static std::set<int64_t> Writers(DB& db) {
        std::set<int64_t> out;
        auto rows = db.Query("SELECT writer FROM t");
        EXPECT_TRUE(rows) << rows.error().Text();
        if (rows) {
            for (const auto& r : rows->rows) out.insert(r.Get<int64_t>(0));
        }
        return out;
    }

    TempDir dir_;
    std::atomic<bool> refuse_{false};
    std::mutex mu_;
    std::function<void()> atCommit_;
};

// A part that fails is undone alone and its writer hears its own error,
// before the others' commit ends; the parts around it are kept, all with
// one commit. The last part failing leaves the commit to the first writer.
TEST_F(SharedCommits, AFailingPartIsUndoneAloneAndItsWriterToldAtOnce) {
    struct Case {
        const char* name;
        int writers;
        int failing;
    };
    for (const Case& c : {Case{"in the middle", 5, 3}, Case{"last", 3, 3}, Case{"second of two", 2, 2}}) {
        SCOPED_TRACE(c.name);
        auto db = Open();
        ASSERT_TRUE(db->Exec("DELETE FROM t"));
        // The failed writer has its answer while the others' commit runs:
        // the commit waits for it (30 s at most: a writer told only after
        // the commit would otherwise hold the test for good).
        std::promise<void> failedTold;
        auto told = failedTold.get_future();
        std::atomic<bool> failed{false}, toldBeforeCommit{false};
        {
            std::lock_guard lk(mu_);
            atCommit_ = [&] {
                if (failed) toldBeforeCommit = told.wait_for(seconds(30)) == std::future_status::ready;
            };
        }
        const int64_t commits = db->Checkpoints().commits;
        auto results = Queue(
            *db, c.writers,
            [&](int i, Tx& tx) -> Status {
                TL_CHECK(Insert(tx, i));
                if (i != c.failing) return Ok();
                // A second write of the same part, undone with it.
                TL_CHECK(Insert(tx, 100 + i));
                failed = true;
                return Fail(kRefused);
            },
            [&](int i) {
                if (i == c.failing) failedTold.set_value();
            });
        {
            std::lock_guard lk(mu_);
            atCommit_ = nullptr;
        }
        std::set<int64_t> kept;
        for (int i = 1; i <= c.writers; ++i) {
            const Status& st = results[static_cast<size_t>(i - 1)];
            if (i == c.failing) {
                ASSERT_FALSE(st);
                EXPECT_TRUE(st.error().Is(kRefused)) << st.error().Text();
            } else {
                EXPECT_TRUE(st) << i << ": " << st.error().Text();
                kept.insert(i);
            }
        }
        EXPECT_EQ(Writers(*db), kept);
        EXPECT_TRUE(toldBeforeCommit);
        // One commit for all (the held transaction wrote nothing to log).
        EXPECT_EQ(db->Checkpoints().commits - commits, 1);
    }
}

// A refused COMMIT fails every writer whose part had succeeded and keeps
// nothing of any part; the next writers commit normally.
TEST_F(SharedCommits, AFailedCommitFailsEveryPartAndKeepsNothing) {
    auto db = Open();
    auto results = Queue(*db, 4, [&](int i, Tx& tx) -> Status {
        refuse_ = true;  // once the held transaction has committed
        TL_CHECK(Insert(tx, i));
        return i == 2 ? Fail(kRefused) : Ok();
    });
    refuse_ = false;
    for (int i = 1; i <= 4; ++i) {
        const Status& st = results[static_cast<size_t>(i - 1)];
        ASSERT_FALSE(st) << i;
        if (i == 2) {
            EXPECT_TRUE(st.error().Is(kRefused)) << st.error().Text();
        } else {
            EXPECT_FALSE(st.error().Is(kRefused)) << i;
        }
    }
    EXPECT_TRUE(Writers(*db).empty());
    ASSERT_TRUE(db->WithTx([](Tx& tx) { return Insert(tx, 9); }));
    EXPECT_EQ(Writers(*db), (std::set<int64_t>{9}));
}

// A part whose statement makes the engine end the whole transaction (ON
// CONFLICT ROLLBACK here; a full disk does the same) loses the parts before
// it too: their writers are told, none of it is kept, no later statement of
// that part runs outside a transaction, and the writers after it begin
// afresh.
TEST_F(SharedCommits, APartThatEndsTheTransactionFailsThePartsBeforeIt) {
    auto db = Open();
    ASSERT_TRUE(db->Exec("INSERT INTO t (writer) VALUES (0)"));
    Status afterAbort;
    auto results = Queue(*db, 5, [&](int i, Tx& tx) -> Status {
        if (i != 3) return Insert(tx, i);
        auto conflict = tx.Exec("INSERT OR ROLLBACK INTO t (writer) VALUES (0)");
        EXPECT_FALSE(conflict);
        // A part that goes on regardless writes nothing on its own.
        auto st = tx.Exec("INSERT INTO t (writer) VALUES (33)");
        afterAbort = st ? Status(Ok()) : Status(Fail(st.error()));
        return Ok();
    });
    ASSERT_FALSE(afterAbort);
    EXPECT_TRUE(afterAbort.error().Is(ErrTxAborted)) << afterAbort.error().Text();
    for (int i : {1, 2, 3}) {
        const Status& st = results[static_cast<size_t>(i - 1)];
        ASSERT_FALSE(st) << i;
        EXPECT_TRUE(st.error().Is(ErrTxAborted)) << st.error().Text();
    }
    for (int i : {4, 5}) EXPECT_TRUE(results[static_cast<size_t>(i - 1)]) << i;
    EXPECT_EQ(Writers(*db), (std::set<int64_t>{0, 4, 5}));
}

// A writer that must run alone, or holds the turn of a transaction begun by
// hand, is never joined: the queue's order holds and each commits alone.
TEST_F(SharedCommits, WritersOfTheirOwnTransactionsStayAlone) {
    auto db = Open();
    auto held = db->Begin();
    ASSERT_TRUE(held);
    std::vector<std::future<Status>> writers;
    std::mutex orderMu;
    std::vector<int> order;
    auto note = [&](int i) {
        std::lock_guard lk(orderMu);
        order.push_back(i);
    };
    writers.push_back(std::async(std::launch::async, [&] {
        return db->WithTx([&](Tx& tx) {
            note(1);
            return Insert(tx, 1);
        });
    }));
    ASSERT_TRUE(Eventually([&] { return db->Stats().writersWaiting == 1; }));
    writers.push_back(std::async(std::launch::async, [&] {
        return db->WithOwnTx([&](Tx& tx) -> Status {
            note(2);
            TL_TRY(tx.Exec("CREATE TABLE u (x integer)"));
            return Insert(tx, 2);
        });
    }));
    ASSERT_TRUE(Eventually([&] { return db->Stats().writersWaiting == 2; }));
    writers.push_back(std::async(std::launch::async, [&] {
        return db->WithTx([&](Tx& tx) {
            note(3);
            return Insert(tx, 3);
        });
    }));
    ASSERT_TRUE(Eventually([&] { return db->Stats().writersWaiting == 3; }));
    const int64_t commits = db->Checkpoints().commits;
    ASSERT_TRUE((*held)->Commit());
    for (auto& w : writers) {
        Status st = w.get();
        EXPECT_TRUE(st) << st.error().Text();
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Each its own (the held transaction wrote nothing to log).
    EXPECT_EQ(db->Checkpoints().commits - commits, 3);
    EXPECT_EQ(Writers(*db), (std::set<int64_t>{1, 2, 3}));
}

// What a shared transaction refuses, since it would reshape or outlive the
// other writers' parts; its own transaction takes them all.
TEST_F(SharedCommits, StatementsThatReshapeTheTransactionAreRefused) {
    auto db = Open();
    for (const char* sql : {"CREATE TABLE v (x integer)", "PRAGMA user_version = 3", "SAVEPOINT s", "RELEASE s",
                            "COMMIT", "ROLLBACK", "BEGIN", "  drop table t", "VACUUM", "ALTER TABLE t ADD COLUMN y"}) {
        SCOPED_TRACE(sql);
        Status st = db->WithTx([&](Tx& tx) -> Status {
            TL_TRY(tx.Exec("INSERT INTO t (writer) VALUES (7)"));
            TL_TRY(tx.Exec(sql));
            return Ok();
        });
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(ErrNotInSharedTx)) << st.error().Text();
        EXPECT_TRUE(Writers(*db).empty());
    }
    for (bool commit : {true, false}) {
        Status st = db->WithTx([&](Tx& tx) -> Status {
            TL_TRY(tx.Exec("INSERT INTO t (writer) VALUES (8)"));
            return commit ? tx.Commit() : tx.Rollback();
        });
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(ErrTxEndsWithFn)) << st.error().Text();
        EXPECT_TRUE(Writers(*db).empty());
    }
    ASSERT_TRUE(db->WithOwnTx([](Tx& tx) -> Status {
        TL_TRY(tx.Exec("CREATE TABLE v (x integer)"));
        TL_TRY(tx.Exec("INSERT INTO v VALUES (1)"));
        return Ok();
    }));
    // Rows are read and written by the usual statements, also led by WITH.
    ASSERT_TRUE(db->WithTx([](Tx& tx) -> Status {
        TL_TRY(tx.Exec("WITH n(x) AS (VALUES (5)) INSERT INTO t (writer) SELECT x FROM n"));
        TL_TRY(tx.Exec("REPLACE INTO t (writer) VALUES (6)"));
        TL_TRY(tx.Exec("UPDATE t SET writer = writer + 10 WHERE writer = 6"));
        TL_TRY(tx.Exec("DELETE FROM t WHERE writer = 5"));
        TL_TRY(tx.Query("  VALUES (1)"));
        return Ok();
    }));
    EXPECT_EQ(Writers(*db), (std::set<int64_t>{16}));
}

// A lone writer commits when its part is done, whatever the bound on a
// transaction's age: nobody waits for company.
TEST_F(SharedCommits, ALoneWriterCommitsWithoutWaiting) {
    auto db = Open(seconds(30), seconds(60));
    const auto started = steady_clock::now();
    ASSERT_TRUE(db->WithTx([](Tx& tx) { return Insert(tx, 1); }));
    EXPECT_LT(steady_clock::now() - started, seconds(10));
    // Committed: another handle on the file reads it.
    SQLiteOptions other;
    other.target = (dir_.path() / "shared.db").string();
    auto reader = DB::OpenSQLite(other);
    ASSERT_TRUE(reader);
    EXPECT_EQ(Writers(**reader), (std::set<int64_t>{1}));
}

// A writer waiting behind a transaction that others may join still fails
// at its own busy time-out, and is not let in after it.
TEST_F(SharedCommits, AQueuedWriterFailsAtItsOwnTimeout) {
    const milliseconds timeout(300);
    auto db = Open(timeout);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> begun;
    auto first = std::async(std::launch::async, [&] {
        return db->WithTx([&](Tx& tx) -> Status {
            TL_CHECK(Insert(tx, 1));
            begun.set_value();
            released.wait();
            return Ok();
        });
    });
    begun.get_future().wait();
    const auto started = steady_clock::now();
    Status late = db->WithTx([](Tx& tx) { return Insert(tx, 2); });
    const auto waited = steady_clock::now() - started;
    release.set_value();
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().Is(ErrBusy)) << late.error().Text();
    EXPECT_GE(waited, timeout - milliseconds(10));
    EXPECT_LT(waited, timeout + seconds(5));
    EXPECT_TRUE(first.get());
    EXPECT_EQ(Writers(*db), (std::set<int64_t>{1}));
}

// Under writers that never pause, each reading what the writers before it
// wrote: no part's write is lost or seen twice, and a reader beside them
// never sees a part without every part before it.
TEST_F(SharedCommits, PartsTakeEffectInTheOrderOfTheirTurns) {
    auto db = Open(seconds(30), milliseconds(5));
    ASSERT_TRUE(db->Exec("CREATE TABLE seq (n INTEGER PRIMARY KEY)"));
    constexpr int kWriters = 8, kEach = 40;
    std::atomic<bool> done{false};
    std::atomic<int> gaps{0}, failures{0};
    std::thread reader([&] {
        while (!done) {
            auto row = db->QueryRow("SELECT COUNT(*), COALESCE(MAX(n), 0) FROM seq");
            if (row && *row && (*row)->Get<int64_t>(0) != (*row)->Get<int64_t>(1)) ++gaps;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                Status st = db->WithTx([&](Tx& tx) -> Status {
                    auto row = TL_TRY(tx.QueryRow("SELECT COALESCE(MAX(n), 0) FROM seq"));
                    TL_TRY(tx.Exec("INSERT INTO seq (n) VALUES (?)", {row->Get<int64_t>(0) + 1}));
                    return Ok();
                });
                if (!st) ++failures;
            }
        });
    }
    for (auto& t : writers) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(gaps, 0);
    auto row = db->QueryRow("SELECT COUNT(*), MAX(n) FROM seq");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->Get<int64_t>(0), kWriters * kEach);
    EXPECT_EQ((*row)->Get<int64_t>(1), kWriters * kEach);
}

}  // namespace
}  // namespace tellam::platform::sql
