/*
 * Runs one set of database checks against plain SQLite, encrypted SQLite and MySQL; where the
 * engines differ, a test branches on mysql() or carries two expected values. The fixture opens a
 * pool on a fresh database before each test, and many tests then let MigrateTable build the table
 * described by SampleTable. Must turns an unexpected error into a recorded failure plus an
 * exception that ends the test, while an error that is the point of a test is inspected directly.
 * Without a MySQL server the fixture leaves db_ null, so a test has to pass SKIP_IF_NO_SERVER
 * before it uses the pool.
 */
#include "platform/sql/db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <map>
#include <thread>

#include "platform/sql/dsn.h"
#include "platform/sql/schema.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;
using tellam::testing::MySQLTestDatabase;
using tellam::testing::TempDir;

enum class Backend { PlainSQLite, EncryptedSQLite, MySQL };

constexpr const char* kKey = "tEsTkEy-tEsTkEy_tEsTkEy-tEsTkEy_tEsTkEy-abc";

// The path and the key go into the URI unescaped, so neither may hold characters that a URI query
// gives a meaning to, such as ?, & or %.
std::string EncryptedTarget(const std::filesystem::path& file, const char* key = kKey) {
    return "file:" + file.string() + "?cipher=sqlcipher&key=" + key;
}

// Returns a value, so it can't use gtest's ASSERT macros, which need a void function; it records
// the failure and throws instead. The streamed text is evaluated when the expectation fails, so
// r.error() isn't touched on success.
template <class T>
T Must(Result<T> r) {
    EXPECT_TRUE(r) << r.error().Text();
    if (!r) throw std::runtime_error(r.error().Text());
    return std::move(*r);
}
// Overload for calls that yield no value, such as MigrateTable, WithTx and Commit.
void Must(Status s) {
    EXPECT_TRUE(s) << s.error().Text();
    if (!s) throw std::runtime_error(s.error().Text());
}

// Every column kind the records use.
Table SampleTable() {
    Table t;
    t.name = "samples";
    t.comment = "样例";
    // Each entry gives name, type, size, nullable, default and comment, in that order. The
    // position of the columns matters too: tests reach amount as columns[1] and name as
    // columns[5], and cut the list after the sixth entry to get an older table.
    t.columns = {
        {"id", ColumnType::Id, 0, false, std::nullopt, "编号"},
        {"amount", ColumnType::Int64, 0, false, "0", "金额（分）"},
        {"ref_id", ColumnType::Uint64, 0, false, "0", "关联"},
        {"sort", ColumnType::Int32, 0, true, std::nullopt, ""},
        {"active", ColumnType::Bool, 0, false, "1", "启用"},
        {"name", ColumnType::Varchar, 50, false, std::nullopt, "名称"},
        {"note", ColumnType::Text, 0, true, std::nullopt, "备注"},
        {"payload", ColumnType::LongText, 0, true, std::nullopt, ""},
        {"happened_at", ColumnType::Time, 0, true, std::nullopt, "时间"},
    };
    // The unique index on name is what the duplicate-key tests rely on. Keep idx_samples_ref last,
    // because the partial-index test sets its condition through indexes.back().
    t.indexes = {{"idx_samples_name", {"name"}, true, ""}, {"idx_samples_ref", {"ref_id", "amount"}, false, ""}};
    return t;
}

// gtest builds a new fixture for each test, so tests share no rows or files. Members are destroyed
// in reverse order: db_ lets go of its pool before the MySQL test database and the directory
// holding the SQLite files go away.
class DBTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { db_ = Open(); }

    // A test may call this again for a second pool with other limits. It reaches the same database
    // as db_, because the SQLite path depends on dir_ alone and the MySQL database is created once
    // and kept.
    std::shared_ptr<DB> Open(PoolLimits limits = {}) {
        switch (GetParam()) {
            case Backend::PlainSQLite:
            case Backend::EncryptedSQLite: {
                SQLiteOptions o;
                o.target = GetParam() == Backend::PlainSQLite ? (dir_.path() / "plain.db").string()
                                                              : EncryptedTarget(dir_.path() / "enc.db");
                o.limits = limits;
                return Must(DB::OpenSQLite(o));
            }
            case Backend::MySQL:
                // A missing server is no failure: the null pool and skipped_ let the test body
                // report a skip.
                if (!tellam::testing::MySQLTestDSN()) {
                    skipped_ = true;
                    return nullptr;
                }
                if (!mysql_) mysql_ = Must(MySQLTestDatabase::Create());
                {
                    MySQLOptions o = mysql_->options();
                    o.limits = limits;
                    return Must(DB::OpenMySQL(o));
                }
        }
        return nullptr;
    }

    bool mysql() const { return GetParam() == Backend::MySQL; }

    TempDir dir_;
    std::unique_ptr<MySQLTestDatabase> mysql_;
    std::shared_ptr<DB> db_;
    bool skipped_ = false;
};

// Has to be a macro, since GTEST_SKIP returns from the function it stands in, and that must be the
// test body itself.
#define SKIP_IF_NO_SERVER() \
    if (skipped_) GTEST_SKIP() << tellam::testing::kNoMySQL

TEST_P(DBTest, BindsAndReadsEveryKind) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    // The odd 123 milliseconds make a column or conversion that keeps whole seconds fail the
    // comparison further down.
    const TimePoint when = TimePoint(seconds(1709618829)) + milliseconds(123);
    // SQLite stores integers as signed 64-bit, so its largest value here is 9223372036854775807;
    // MySQL's bigint unsigned takes the full range.
    const uint64_t big = mysql() ? std::numeric_limits<uint64_t>::max() : uint64_t(std::numeric_limits<int64_t>::max());
    // The values sit at the edges: the smallest int64, a name with a four-byte UTF-8 character,
    // and 70000 characters of payload, more than the 65535 bytes a MySQL text column holds, so it
    // needs longtext.
    auto ins = Must(db_->Exec(
        "INSERT INTO samples (amount, ref_id, sort, active, name, note, payload, happened_at) VALUES (?,?,?,?,?,?,?,?)",
        {std::numeric_limits<int64_t>::min(), big, 7, false, "会员张三🙂", std::nullopt, std::string(70000, 'x'),
         when}));
    EXPECT_EQ(ins.changed, 1);
    EXPECT_EQ(ins.lastInsertId, 1u);

    auto row = Must(db_->QueryRow(
        "SELECT id, amount, ref_id, sort, active, name, note, payload, happened_at FROM samples WHERE name = ?",
        {"会员张三🙂"}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Get<uint64_t>(0), 1u);
    EXPECT_EQ(row->Get<int64_t>(1), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(row->Get<uint64_t>(2), big);
    EXPECT_EQ(row->Get<int>(3), 7);
    EXPECT_FALSE(row->Get<bool>(4));
    EXPECT_EQ(row->Get<std::string>(5), "会员张三🙂");
    EXPECT_TRUE(row->IsNull(6));
    // Reading a nullable column through std::optional gives nullopt for NULL, so no separate
    // IsNull call is needed.
    EXPECT_EQ(row->Get<std::optional<std::string>>(6), std::nullopt);
    EXPECT_EQ(row->Get<std::string>(7).size(), 70000u);
    EXPECT_EQ(row->Get<TimePoint>(8), when);
    EXPECT_EQ(row->Get<std::optional<TimePoint>>(8), when);

    // NULL binds and reads back as NULL for every kind; defaults apply to
    // columns that are left out.
    Must(db_->Exec("INSERT INTO samples (name, sort, happened_at) VALUES (?, ?, ?)",
                   {"空", std::optional<int64_t>(), std::optional<TimePoint>()}));
    // amount and active were left out of the insert, so their declared defaults "0" and "1" come
    // back as 0 and true.
    row = Must(db_->QueryRow("SELECT amount, active, sort, happened_at FROM samples WHERE name = ?", {"空"}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Get<int64_t>(0), 0);
    EXPECT_TRUE(row->Get<bool>(1));
    EXPECT_EQ(row->Get<std::optional<int64_t>>(2), std::nullopt);
    EXPECT_EQ(row->Get<std::optional<TimePoint>>(3), std::nullopt);

    // Finding no row is a success with an empty optional, not an error; Must would throw
    // otherwise.
    auto none = Must(db_->QueryRow("SELECT id FROM samples WHERE name = ?", {"没有"}));
    EXPECT_FALSE(none);
}

// 18446744073709551615 fits MySQL's unsigned column but not SQLite's signed integer. There the
// insert has to fail, naming the value, rather than store a wrapped -1.
TEST_P(DBTest, UnsignedAboveInt64) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    auto r = db_->Exec("INSERT INTO samples (ref_id, name) VALUES (?, 'u')", {std::numeric_limits<uint64_t>::max()});
    if (mysql()) {
        ASSERT_TRUE(r) << r.error().Text();
        auto row = Must(db_->QueryRow("SELECT ref_id FROM samples WHERE name = 'u'"));
        EXPECT_EQ(row->Get<uint64_t>(0), std::numeric_limits<uint64_t>::max());
    } else {
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().Text().find("18446744073709551615"), std::string::npos) << r.error().Text();
        // The refused insert must not leave a row behind.
        EXPECT_EQ(Must(db_->QueryRow("SELECT COUNT(*) FROM samples"))->Get<int64_t>(0), 0);
    }
}

TEST_P(DBTest, TimesCompareAndSortInSQL) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    const TimePoint base = TimePoint(seconds(1709618829));
    int n = 0;
    // Inserted out of time order, so that insertion order can't pass for sorting: t0 is at 1500
    // ms, t1 at 0, t2 at 120 and t3 at 1000. The bound of 100 ms drops t1, and the rest sort as
    // t2, t3, t0.
    for (auto offset : {milliseconds(1500), milliseconds(0), milliseconds(120), milliseconds(1000)}) {
        Must(db_->Exec("INSERT INTO samples (name, happened_at) VALUES (?, ?)", {"t" + std::to_string(n++), base + offset}));
    }
    auto rows = Must(db_->Query("SELECT name FROM samples WHERE happened_at >= ? ORDER BY happened_at",
                                {base + milliseconds(100)}));
    std::vector<std::string> names;
    for (const auto& r : rows.rows) names.push_back(r.Get<std::string>(0));
    EXPECT_EQ(names, (std::vector<std::string>{"t2", "t3", "t0"}));
}

TEST_P(DBTest, ChangedRowsAreWhatTheEngineReports) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    Must(db_->Exec("INSERT INTO samples (name, amount) VALUES ('a', 5), ('b', 5)"));
    // The cases run in order on the same two rows and build on each other. After the first, a
    // holds 6 and b still 5, so the fourth, which looks for amount 5, changes b alone.
    struct Case {
        const char* sql;
        Args args;
        int64_t sqlite, mysql;
    } cases[] = {
        {"UPDATE samples SET amount = ? WHERE name = 'a'", {6}, 1, 1},
        // The same value again: MySQL counts changed rows (no
        // CLIENT_FOUND_ROWS); SQLite knows only matched rows.
        {"UPDATE samples SET amount = ? WHERE name = 'a'", {6}, 1, 0},
        // A condition in the WHERE clause counts alike on both.
        {"UPDATE samples SET amount = ? WHERE name = 'a' AND amount <> ?", {6, 6}, 0, 0},
        {"UPDATE samples SET amount = ? WHERE amount = ?", {7, 5}, 1, 1},
        {"DELETE FROM samples WHERE name = ?", {"nobody"}, 0, 0},
        {"INSERT INTO samples (name) VALUES ('c')", {}, 1, 1},
        {"CREATE INDEX idx_samples_note_len ON samples (amount, sort)", {}, 0, 0},
    };
    // CREATE INDEX comes straight after an insert on purpose: SQLite's own change counter keeps
    // the count of the last row-changing statement, so a plain read of it would give 1 here
    // instead of 0.
    for (const auto& c : cases) {
        auto r = Must(db_->Exec(c.sql, c.args));
        EXPECT_EQ(r.changed, mysql() ? c.mysql : c.sqlite) << c.sql;
    }
}

TEST_P(DBTest, ConflictIgnoringInsertReportsZero) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    // MySQL has no ON CONFLICT clause, so each engine gets its own way of skipping a duplicate.
    const char* sql = mysql() ? "INSERT IGNORE INTO samples (name) VALUES (?)"
                              : "INSERT INTO samples (name) VALUES (?) ON CONFLICT (name) DO NOTHING";
    EXPECT_EQ(Must(db_->Exec(sql, {"k"})).changed, 1);
    auto again = Must(db_->Exec(sql, {"k"}));
    EXPECT_EQ(again.changed, 0);
    // An insert that was skipped reports id 0, not the id left over from the first insert on that
    // connection.
    EXPECT_EQ(again.lastInsertId, 0u);

    // The same duplicate without the ignoring clause has to surface as ErrDuplicateKey on every
    // engine, so callers can test for it without knowing the dialect.
    auto dup = db_->Exec("INSERT INTO samples (name) VALUES (?)", {"k"});
    ASSERT_FALSE(dup);
    EXPECT_TRUE(dup.error().Is(ErrDuplicateKey)) << dup.error().Text();
}

TEST_P(DBTest, StatementMistakesAreClearErrors) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    // Two placeholders but one argument: the error must say that the counts differ, instead of the
    // missing one being bound as NULL.
    auto few = db_->Exec("INSERT INTO samples (name, amount) VALUES (?, ?)", {"x"});
    ASSERT_FALSE(few);
    EXPECT_NE(few.error().Text().find("参数个数不符"), std::string::npos) << few.error().Text();
    EXPECT_FALSE(db_->Query("SELECT nothing FROM nowhere"));
    // The connection stays usable after failures.
    EXPECT_EQ(Must(db_->QueryRow("SELECT COUNT(*) FROM samples"))->Get<int64_t>(0), 0);
}

TEST_P(DBTest, TransactionsCommitAndRollBack) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    // Returning Ok from the callback commits; WithTx has no separate commit call for the callback
    // to make.
    Must(db_->WithTx([](Tx& tx) -> Status {
        TL_TRY(tx.Exec("INSERT INTO samples (name) VALUES ('kept')"));
        return Ok();
    }));
    const Error boom = Error::New("余额不足");
    // A failing callback rolls back, and its own error comes out of WithTx still recognisable
    // through Is, so callers can match on it.
    Status failed = db_->WithTx([&](Tx& tx) -> Status {
        TL_TRY(tx.Exec("INSERT INTO samples (name) VALUES ('dropped')"));
        return Fail(boom);
    });
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().Is(boom));
    {
        auto tx = Must(db_->Begin());
        Must(tx->Exec("INSERT INTO samples (name) VALUES ('abandoned')"));
    }  // goes away without Commit
    {
        auto tx = Must(db_->Begin());
        Must(tx->Exec("INSERT INTO samples (name) VALUES ('explicit')"));
        Must(tx->Commit());
        // A finished transaction object stays harmless to call: both a second Commit and a further
        // Exec answer ErrTxDone.
        EXPECT_TRUE(tx->Commit().error().Is(ErrTxDone));
        EXPECT_TRUE(tx->Exec("SELECT 1").error().Is(ErrTxDone));
    }
    // Of the four inserted names, the failed callback's and the abandoned one are gone, which
    // leaves kept and explicit in id order.
    auto rows = Must(db_->Query("SELECT name FROM samples ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].Get<std::string>(0), "kept");
    EXPECT_EQ(rows.rows[1].Get<std::string>(0), "explicit");
}

TEST_P(DBTest, NestedTransactionsAreRefused) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    // Times the whole block: a refusal has to come at once, and the five-second bound below
    // catches one that waits for a lock first.
    auto started = steady_clock::now();
    Status st = db_->WithTx([&](Tx& tx) -> Status {
        TL_TRY(tx.Exec("INSERT INTO samples (name) VALUES ('outer')"));
        // Tried twice while the outer transaction is open on this thread: through the pool, and
        // through a separately acquired connection. Both must be refused, so the rule can't hang
        // on which connection is used.
        Status inner = db_->WithTx([](Tx&) { return Ok(); });
        EXPECT_TRUE(inner.error().Is(ErrNestedTx));
        auto conn = TL_TRY(db_->Acquire());
        EXPECT_TRUE(conn->Begin().error().Is(ErrNestedTx));
        auto beside = db_->Exec("INSERT INTO samples (name) VALUES ('beside')");
        if (tx.dialect() == Dialect::SQLite) {
            // It would wait for its own transaction's lock; refused at once.
            EXPECT_TRUE(beside.error().Is(ErrWriteBesideTx));
        } else {
            EXPECT_TRUE(beside) << beside.error().Text();
        }
        // Reads beside the transaction are fine.
        EXPECT_TRUE(db_->Query("SELECT COUNT(*) FROM samples"));
        // The refused attempts don't spoil the outer transaction, which still commits.
        return Ok();
    });
    ASSERT_TRUE(st) << st.error().Text();
    EXPECT_LT(steady_clock::now() - started, seconds(5));
    // Another thread may run its own transaction once this one ended.
    std::thread([&] { EXPECT_TRUE(db_->WithTx([](Tx&) { return Ok(); })); }).join();
}

TEST_P(DBTest, ConcurrentReadModifyWriteTransactionsLoseNothing) {
    SKIP_IF_NO_SERVER();
    Must(db_->Exec("CREATE TABLE counters (id integer PRIMARY KEY, n integer NOT NULL)"));
    Must(db_->Exec("INSERT INTO counters VALUES (1, 0)"));
    // On SQLite BEGIN IMMEDIATE serialises the writers; on MySQL the row lock.
    const std::string read = std::string("SELECT n FROM counters WHERE id = 1") + (mysql() ? " FOR UPDATE" : "");
    constexpr int kThreads = 4, kEach = 20;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Each transaction reads n and writes n + 1. If two of them could read the same n,
                // one increment would vanish and the total would end below 4 * 20 = 80.
                Status st = db_->WithTx([&](Tx& tx) -> Status {
                    auto row = TL_TRY(tx.QueryRow(read));
                    TL_TRY(tx.Exec("UPDATE counters SET n = ? WHERE id = 1", {row->Get<int64_t>(0) + 1}));
                    return Ok();
                });
                // Counted in an atomic and checked after the joins, since the workers run at the
                // same time.
                if (!st) ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Must(db_->QueryRow("SELECT n FROM counters"))->Get<int64_t>(0), kThreads * kEach);
    // At most one connection for each of the four workers and one for the main thread, so 5.
    EXPECT_LE(db_->Stats().open, kThreads + 1);
}

TEST_P(DBTest, HeldConnectionRunsItsOwnTransaction) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    auto conn = Must(db_->Acquire());
    auto tx = Must(conn->Begin());
    // The connection already carries a transaction, so a second Begin on it is refused just as
    // through the pool.
    EXPECT_TRUE(conn->Begin().error().Is(ErrNestedTx));
    Must(tx->Exec("INSERT INTO samples (name) VALUES ('c')"));
    // The held connection sees its own transaction's row.
    EXPECT_EQ(Must(conn->QueryRow("SELECT COUNT(*) FROM samples"))->Get<int64_t>(0), 1);
    Must(tx->Rollback());
    // Reads through the pool while conn is still held, so it sees what other connections see:
    // nothing after the rollback.
    EXPECT_EQ(Must(db_->QueryRow("SELECT COUNT(*) FROM samples"))->Get<int64_t>(0), 0);
    // Beginning again on the same connection shows that the rollback cleared its transaction
    // state, even though the old tx object is still alive.
    auto again = Must(conn->Begin());
    Must(again->Commit());
}

TEST_P(DBTest, PoolReusesAndLimitsConnections) {
    SKIP_IF_NO_SERVER();
    auto db = Open({.maxOpen = 1, .maxIdle = 1, .waitTimeout = milliseconds(200)});
    // Twenty queries one after another each give their connection back before the next, so a
    // single one serves them all and ends up idle.
    for (int i = 0; i < 20; ++i) Must(db->Query("SELECT 1"));
    EXPECT_EQ(db->Stats().open, 1);
    EXPECT_EQ(db->Stats().idle, 1);
    {
        // With maxOpen at 1 this takes the sole connection, so the query below waits out its 200
        // ms and gets ErrPoolTimeout. The lower bound of 150 ms leaves room for coarse timers.
        auto held = Must(db->Acquire());
        auto started = steady_clock::now();
        auto r = db->Query("SELECT 1");
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Is(ErrPoolTimeout));
        EXPECT_GE(steady_clock::now() - started, milliseconds(150));
    }
    EXPECT_TRUE(db->Query("SELECT 1"));
    // After Close the pool answers ErrClosed instead of opening a new connection.
    db->Close();
    EXPECT_TRUE(db->Query("SELECT 1").error().Is(ErrClosed));
}

TEST_P(DBTest, AWaiterGetsTheConnectionGivenBack) {
    SKIP_IF_NO_SERVER();
    // A wait far longer than the test, so that only the hand-back, not a
    // busy machine's scheduling, decides the outcome.
    auto db = Open({.maxOpen = 1, .maxIdle = 1, .waitTimeout = std::chrono::minutes(2)});
    auto held = Must(db->Acquire());
    auto waiter = std::async(std::launch::async, [&] { return db->Query("SELECT 2").has_value(); });
    // Gives the other thread time to start waiting. Should it be slower than that, it finds the
    // connection idle and the test still passes.
    std::this_thread::sleep_for(milliseconds(50));
    held.reset();
    EXPECT_TRUE(waiter.get());
    // Still one connection: the waiter received the one given back rather than a new one.
    EXPECT_EQ(db->Stats().open, 1);
}

TEST_P(DBTest, MigrateTableCreatesExtendsAndRepeats) {
    SKIP_IF_NO_SERVER();
    Table t = SampleTable();
    Table older = t;
    older.columns.resize(6);  // up to name
    // idx_samples_ref is left out although its columns exist already, so the later migration has
    // an index to add as well as columns.
    older.indexes = {{"idx_samples_name", {"name"}, true, ""}};
    Must(MigrateTable(*db_, older));
    // A row must exist before the table grows, because adding a NOT NULL column without a default
    // is hard just when there are rows to fill. The checks below expect 0 for level, an empty
    // string for code and NULL for note.
    Must(db_->Exec("INSERT INTO samples (name) VALUES ('existing')"));
    EXPECT_TRUE(Must(HasTable(*db_, "samples")));
    EXPECT_FALSE(Must(HasColumn(*db_, "samples", "note")));
    EXPECT_FALSE(Must(HasIndex(*db_, "samples", "idx_samples_ref")));

    // A later version adds columns (one NOT NULL without a default) and an index.
    t.columns.push_back({"level", ColumnType::Int64, 0, false, std::nullopt, ""});
    t.columns.push_back({"code", ColumnType::Varchar, 20, false, std::nullopt, ""});
    Must(MigrateTable(*db_, t));
    Must(MigrateTable(*db_, t));  // nothing left to do
    for (const auto& c : t.columns) EXPECT_TRUE(Must(HasColumn(*db_, "samples", c.name))) << c.name;
    for (const auto& ix : t.indexes) EXPECT_TRUE(Must(HasIndex(*db_, "samples", ix.name))) << ix.name;
    EXPECT_FALSE(Must(HasTable(*db_, "nothing")));
    EXPECT_FALSE(Must(HasIndex(*db_, "samples", "idx_nothing")));

    auto row = Must(db_->QueryRow("SELECT name, level, code, note FROM samples"));
    EXPECT_EQ(row->Get<std::string>(0), "existing");
    EXPECT_EQ(row->Get<int64_t>(1), 0);
    EXPECT_EQ(row->Get<std::string>(2), "");
    EXPECT_TRUE(row->IsNull(3));

    // The unique index came with the table.
    EXPECT_TRUE(db_->Exec("INSERT INTO samples (name, code, level) VALUES ('existing', '', 0)").error().Is(ErrDuplicateKey));
    // Migration never drops what a description no longer names.
    Must(MigrateTable(*db_, older));
    EXPECT_TRUE(Must(HasColumn(*db_, "samples", "level")));
}

// An index kept to some rows: on SQLite a partial index, which replaces one
// of its name that an earlier version made over every row (and is left as
// it is by a repeat); MySQL has no partial index and keeps its index over
// every row.
TEST_P(DBTest, MigrateTableKeepsAPartialIndexToItsRows) {
    SKIP_IF_NO_SERVER();
    const Table older = SampleTable();
    Must(MigrateTable(*db_, older));
    // One row on each side of the condition: a has ref_id 0 and stays out of the partial index, b
    // has 7 and belongs in it.
    Must(db_->Exec("INSERT INTO samples (name, ref_id) VALUES ('a', 0), ('b', 7)"));
    Table t = older;
    t.indexes.back().where = "`ref_id` <> 0";
    Must(MigrateTable(*db_, t));
    EXPECT_TRUE(Must(HasIndex(*db_, "samples", "idx_samples_ref")));
    if (mysql()) return;

    // Returns the index's SQL text with its root page. The text alone would read the same after
    // dropping and remaking the index, so the page is compared as well.
    const auto stored = [&] {
        auto row = Must(db_->QueryRow("SELECT sql, rootpage FROM sqlite_master WHERE name = 'idx_samples_ref'"));
        return std::pair{row->Get<std::string>(0), row->Get<int64_t>(1)};
    };
    const auto made = stored();
    EXPECT_TRUE(made.first.ends_with(" WHERE `ref_id` <> 0")) << made.first;
    Must(MigrateTable(*db_, t));
    EXPECT_EQ(stored(), made);
    // A read that states the condition finds its row through the index.
    auto plan = Must(db_->Query("EXPLAIN QUERY PLAN SELECT amount FROM samples WHERE ref_id = 7 AND `ref_id` <> 0"));
    ASSERT_FALSE(plan.rows.empty());
    // The last column of SQLite's EXPLAIN QUERY PLAN is the readable detail, which names the index
    // in use. The query repeats the index condition because SQLite uses a partial index when the
    // WHERE clause implies that condition.
    EXPECT_NE(plan.rows.front().Get<std::string>(plan.rows.front().size() - 1).find("idx_samples_ref"),
              std::string::npos);
    auto found = Must(db_->QueryRow("SELECT name FROM samples WHERE ref_id = 7 AND `ref_id` <> 0"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Get<std::string>(0), "b");
}

TEST_P(DBTest, MigrateTableDeclaresTheDialectTypes) {
    SKIP_IF_NO_SERVER();
    Must(MigrateTable(*db_, SampleTable()));
    struct Want {
        const char* column;
        const char* sqlite;
        const char* mysql;
    } wants[] = {
        {"id", "integer", "bigint unsigned"}, {"amount", "integer", "bigint"},
        {"ref_id", "integer", "bigint unsigned"}, {"sort", "integer", "int"},
        {"active", "numeric", "tinyint(1)"},   {"name", "text", "varchar(50)"},
        {"note", "text", "text"},              {"payload", "text", "longtext"},
        {"happened_at", "datetime", "datetime(3)"},
    };
    std::map<std::string, std::string> types, comments;
    if (mysql()) {
        auto rows = Must(db_->Query(
            "SELECT column_name, column_type, column_comment, extra FROM information_schema.columns "
            "WHERE table_schema = DATABASE() AND table_name = 'samples'"));
        for (const auto& r : rows.rows) {
            std::string type = r.Get<std::string>(1);
            // MariaDB shows display widths that MySQL 8 leaves out.
            for (const char* width : {"(20)", "(11)"}) {
                // Both widths are four characters long, hence the fixed erase: "bigint(20)
                // unsigned" becomes "bigint unsigned". The (1) of tinyint and the (50) of varchar
                // are part of the expected types and stay.
                if (auto p = type.find(width); p != std::string::npos) type.erase(p, 4);
            }
            types[r.Get<std::string>(0)] = type;
            comments[r.Get<std::string>(0)] = r.Get<std::string>(2);
            if (r.Get<std::string>(0) == "id") {
                EXPECT_EQ(r.Get<std::string>(3), "auto_increment");
            }
        }
        auto table = Must(db_->QueryRow(
            "SELECT engine, table_collation, table_comment FROM information_schema.tables "
            "WHERE table_schema = DATABASE() AND table_name = 'samples'"));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->Get<std::string>(0), "InnoDB");
        // rfind with position 0 is a prefix test, so the server may choose its own utf8mb4
        // collation.
        EXPECT_EQ(table->Get<std::string>(1).rfind("utf8mb4", 0), 0u);
        EXPECT_EQ(table->Get<std::string>(2), "样例");
        EXPECT_EQ(comments["amount"], "金额（分）");
    } else {
        auto rows = Must(db_->Query("SELECT name, lower(type) FROM pragma_table_info('samples')"));
        for (const auto& r : rows.rows) types[r.Get<std::string>(0)] = r.Get<std::string>(1);
        auto sql = Must(db_->QueryRow("SELECT sql FROM sqlite_master WHERE name = 'samples'"));
        EXPECT_NE(sql->Get<std::string>(0).find("\"id\" integer PRIMARY KEY AUTOINCREMENT"), std::string::npos);
    }
    // A column missing from the table yields an empty string from types[], which fails the
    // comparison with its name in the message.
    for (const auto& w : wants) EXPECT_EQ(types[w.column], mysql() ? w.mysql : w.sqlite) << w.column;
}

TEST_P(DBTest, MigrateTableRefusesBadDescriptions) {
    SKIP_IF_NO_SERVER();
    Table t = SampleTable();
    // Three bad descriptions in turn, each starting from a fresh sample: a name that is no plain
    // identifier, an index on a column that doesn't exist, and a varchar of size 0.
    t.columns[1].name = "amount; DROP TABLE x";
    EXPECT_FALSE(MigrateTable(*db_, t));
    t = SampleTable();
    t.indexes.push_back({"idx_bad", {"missing"}, false, ""});
    EXPECT_FALSE(MigrateTable(*db_, t));
    t = SampleTable();
    t.columns[5].size = 0;
    EXPECT_FALSE(MigrateTable(*db_, t));
    // Each refusal has to come before the table is created, so no half-built table remains.
    EXPECT_FALSE(Must(HasTable(*db_, "samples")));
}

// The lambda supplies the suffix of each test name, so one engine can be picked with a gtest
// filter. gtest accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, DBTest,
                         ::testing::Values(Backend::PlainSQLite, Backend::EncryptedSQLite, Backend::MySQL),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Backend::PlainSQLite: return std::string("PlainSQLite");
                                 case Backend::EncryptedSQLite: return std::string("EncryptedSQLite");
                                 case Backend::MySQL: return std::string("MySQL");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace tellam::platform::sql
