#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sql/db.h"
#include "platform/sql/dsn.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;
using tellam::testing::Eventually;
using tellam::testing::TempDir;

constexpr const char* kCipherKey = "tEsTkEy-tEsTkEy_tEsTkEy-tEsTkEy_tEsTkEy-abc";

SQLiteOptions At(std::string target, milliseconds busy = seconds(30)) {
    SQLiteOptions o;
    o.target = std::move(target);
    o.busyTimeout = busy;
    return o;
}

std::shared_ptr<DB> OpenOrDie(const SQLiteOptions& o) {
    auto db = DB::OpenSQLite(o);
    if (!db) throw std::runtime_error(db.error().Text());
    return *db;
}

std::string Header(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string h(16, '\0');
    in.read(h.data(), 16);
    return h;
}

TEST(SQLite, StoresTimesAsLocalTextThatItsDateFunctionsRead) {
    TempDir dir;
    auto db = OpenOrDie(At((dir.path() / "t.db").string()));
    ASSERT_TRUE(db->Exec("CREATE TABLE t (at datetime)"));
    const TimePoint when = TimePoint(seconds(1709618829)) + nanoseconds(123456789);
    ASSERT_TRUE(db->Exec("INSERT INTO t (at) VALUES (?)", {when}));
    auto row = db->QueryRow(
        "SELECT at, typeof(at), strftime('%Y-%m-%d %H:%M:%f', at, 'localtime'), strftime('%s', at), "
        "date(at, 'localtime') FROM t");
    ASSERT_TRUE(row && *row);
    const Row& r = **row;
    EXPECT_EQ(r.Get<std::string>(0), "2024-03-05 14:07:09.123456789+08:00");
    EXPECT_EQ(r.Get<std::string>(1), "text");
    EXPECT_EQ(r.Get<std::string>(2), "2024-03-05 14:07:09.123");
    EXPECT_EQ(r.Get<int64_t>(3), 1709618829);
    EXPECT_EQ(r.Get<std::string>(4), "2024-03-05");
    EXPECT_EQ(r.Get<TimePoint>(0), when);
}

TEST(SQLite, EncryptedFileIsUnreadableWithoutItsKey) {
    TempDir dir;
    const auto file = dir.path() / "enc.db";
    {
        auto db = OpenOrDie(At("file:" + file.string() + "?cipher=sqlcipher&key=" + kCipherKey));
        ASSERT_TRUE(db->Exec("CREATE TABLE members (name text)"));
        ASSERT_TRUE(db->Exec("INSERT INTO members VALUES (?)", {"李四"}));
    }
    EXPECT_NE(Header(file), std::string("SQLite format 3\0", 16));

    // Opening does not touch the file; the first statement fails clearly.
    for (const std::string& target :
         {"file:" + file.string() + "?cipher=sqlcipher&key=wrong-key-wrong-key-wrong-key-wrong-key-wro",
          file.string()}) {
        auto db = DB::OpenSQLite(At(target));
        ASSERT_TRUE(db);
        auto r = (*db)->Query("SELECT name FROM members");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Is(ErrNotADatabase)) << r.error().Text();
        EXPECT_EQ(r.error().Text().find("wrong-key"), std::string::npos);
        EXPECT_FALSE((*db)->Ping());
    }

    auto again = OpenOrDie(At("file:" + file.string() + "?cipher=sqlcipher&key=" + kCipherKey));
    auto row = again->QueryRow("SELECT name FROM members");
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->Get<std::string>(0), "李四");
    EXPECT_TRUE(again->Ping());
}

TEST(SQLite, OpensTheConnectionStringsOfTheDataFile) {
    TempDir dir;
    // A folder with characters that a URI must escape.
    const auto folder = dir.path() / "a%b#c";
    std::filesystem::create_directories(folder);
    const auto file = folder / "data.db";
    auto opts = ParseSQLiteDSN("file:" + dir.path().string() + "/a%25b%23c/data.db?_busy_timeout=30000&cipher=sqlcipher&key=" +
                               kCipherKey);
    ASSERT_TRUE(opts) << opts.error().Text();
    EXPECT_EQ(opts->busyTimeout, milliseconds(30000));
    auto db = OpenOrDie(*opts);
    ASSERT_TRUE(db->Exec("CREATE TABLE t (x integer)"));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(Header(file), std::string("SQLite format 3\0", 16));

    auto plain = ParseSQLiteDSN((dir.path() / "plain.db").string() + "?_busy_timeout=30000");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(OpenOrDie(*plain)->Exec("CREATE TABLE t (x integer)"));
    EXPECT_EQ(Header(dir.path() / "plain.db"), std::string("SQLite format 3\0", 16));
}

TEST(SQLite, BeginImmediateWaitsForTheBusyTimeoutThenFails) {
    TempDir dir;
    const std::string file = (dir.path() / "busy.db").string();
    auto a = OpenOrDie(At(file));
    auto b = OpenOrDie(At(file, milliseconds(300)));
    ASSERT_TRUE(a->Exec("CREATE TABLE t (x integer)"));

    auto held = a->Begin();
    ASSERT_TRUE(held);
    ASSERT_TRUE((*held)->Exec("INSERT INTO t VALUES (1)"));
    auto started = steady_clock::now();
    auto blocked = b->Begin();
    auto waited = steady_clock::now() - started;
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().Is(ErrBusy)) << blocked.error().Text();
    EXPECT_GE(waited, milliseconds(250));
    EXPECT_LT(waited, seconds(5));
    // Reading beside the writer still works.
    EXPECT_TRUE(b->Query("SELECT COUNT(*) FROM t"));

    // A writer that waits gets through once the lock is released in time.
    auto c = OpenOrDie(At(file, seconds(10)));
    auto later = std::async(std::launch::async, [&] {
        return c->WithTx([](Tx& tx) -> Status {
            TL_TRY(tx.Exec("INSERT INTO t VALUES (2)"));
            return Ok();
        });
    });
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_TRUE((*held)->Commit());
    Status st = later.get();
    EXPECT_TRUE(st) << st.error().Text();
    EXPECT_EQ((*c->QueryRow("SELECT COUNT(*) FROM t"))->Get<int64_t>(0), 2);
}


TEST(SQLite, WritersTakeTheLockInTheOrderTheyAskedWithoutHoldingAConnection) {
    TempDir dir;
    SQLiteOptions o = At((dir.path() / "order.db").string());
    o.limits.maxOpen = 2;
    o.limits.waitTimeout = seconds(30);
    auto db = OpenOrDie(o);
    ASSERT_TRUE(db->Exec("CREATE TABLE t (x integer)"));

    auto held = db->Begin();
    ASSERT_TRUE(held);
    std::mutex mu;
    std::vector<int> order;
    std::vector<std::future<Status>> writers;
    for (int i = 1; i <= 3; ++i) {
        writers.push_back(std::async(std::launch::async, [&, i] {
            return db->WithTx([&](Tx& tx) -> Status {
                TL_TRY(tx.Exec("INSERT INTO t VALUES (?)", {int64_t{i}}));
                std::lock_guard lk(mu);
                order.push_back(i);
                return Ok();
            });
        }));
        ASSERT_TRUE(Eventually([&] { return db->Stats().writersWaiting == i; }));
    }
    // The waiting writers hold no connection: the held transaction has the
    // only one in use, and a reader gets the other at once.
    EXPECT_EQ(db->Stats().open, 1);
    auto read = db->QueryRow("SELECT COUNT(*) FROM t");
    ASSERT_TRUE(read && *read);

    ASSERT_TRUE((*held)->Commit());
    for (auto& w : writers) {
        Status st = w.get();
        EXPECT_TRUE(st) << st.error().Text();
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SQLite, AWriterQueuedBehindABusyOneFailsAtItsOwnTimeout) {
    TempDir dir;
    const std::string file = (dir.path() / "busy.db").string();
    auto elsewhere = OpenOrDie(At(file));
    ASSERT_TRUE(elsewhere->Exec("CREATE TABLE t (x integer)"));
    auto held = elsewhere->Begin();
    ASSERT_TRUE(held);

    // Both wait from about the same moment: the first at the engine's lock,
    // the second for its turn behind it. Counting the second's wait from
    // its turn would have it fail a whole time-out later.
    const milliseconds timeout(600);
    auto db = OpenOrDie(At(file, timeout));
    const auto started = steady_clock::now();
    auto write = [&] {
        auto tx = db->Begin();
        return std::pair{tx ? Status(Ok()) : Status(Fail(tx.error())), steady_clock::now() - started};
    };
    auto first = std::async(std::launch::async, write);
    auto second = std::async(std::launch::async, write);
    for (auto* w : {&first, &second}) {
        auto [st, waited] = w->get();
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().Is(ErrBusy)) << st.error().Text();
        EXPECT_GE(waited, timeout - milliseconds(10));
        EXPECT_LT(waited, timeout + milliseconds(500));
    }
    // A later writer gets its turn and the lock once the holder is done.
    ASSERT_TRUE((*held)->Commit());
    EXPECT_TRUE(db->WithTx([](Tx& tx) -> Status {
        TL_TRY(tx.Exec("INSERT INTO t VALUES (1)"));
        return Ok();
    }));
}

TEST(SQLite, RefusesMoreThanOneStatement) {
    TempDir dir;
    auto db = OpenOrDie(At((dir.path() / "t.db").string()));
    auto r = db->Exec("CREATE TABLE a (x integer); DROP TABLE a");
    ASSERT_FALSE(r);
    EXPECT_TRUE(db->Exec("CREATE TABLE a (x integer);  \n"));
}

// A read takes the writer's connection, whose cache is the warm one, while
// no writer wants it; a read beside another thread's (a report's parts) takes
// another idle one, so the parts do not trade connections, and their page
// caches, from call to call. A temporary table tells the connections apart:
// it lives on the connection that made it.
TEST(SQLite, AReadBesideAnotherLeavesTheWritersConnectionToIt) {
    TempDir dir;
    SQLiteOptions o = At((dir.path() / "beside.db").string());
    o.limits.maxOpen = 3;
    o.limits.maxIdle = 3;
    auto db = OpenOrDie(o);
    {
        // Another connection open and idle beside the writer's.
        auto other = db->Acquire();
        ASSERT_TRUE(other);
        // Its own transaction: a schema change runs in no shared one.
        ASSERT_TRUE(db->WithOwnTx([](Tx& tx) -> Status {
            TL_TRY(tx.Exec("CREATE TEMP TABLE writers_mark (x integer)"));
            return Ok();
        }));
    }
    auto onWriters = [&] {
        auto row = db->QueryRow("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'writers_mark'");
        if (!row || !*row) throw std::runtime_error("mark not read");
        return (*row)->Get<int64_t>(0) == 1;
    };
    EXPECT_TRUE(onWriters());
    {
        ReadBeside beside;
        EXPECT_FALSE(onWriters());
        {
            ReadBeside nested;
            EXPECT_FALSE(onWriters());
        }
        EXPECT_FALSE(onWriters());
        // Another thread's reads are its own.
        EXPECT_TRUE(std::async(std::launch::async, onWriters).get());
    }
    EXPECT_TRUE(onWriters());
}

}  // namespace
}  // namespace tellam::platform::sql
