/*
 * Exercises DB's MySQL support against a real server: row and advisory locks, time zones, value
 * conversion, schema changes, killed connections, failed logins and TLS. The fixture gives each
 * test a fresh database with a two-row table and a pool on it. Tests that need other settings copy
 * the server's options, change a few and open a second pool beside the fixture's. Opening a pool
 * only checks options, so connection errors surface at the first statement or ping.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/sql/db.h"
#include "platform/sql/dsn.h"
#include "testing/mysql_test_db.h"

namespace tellam::platform::sql {
namespace {

using namespace std::chrono;
using tellam::testing::MySQLTestDatabase;
using TLS = MySQLOptions::TLS;

class MySQLTest : public ::testing::Test {
protected:
    // The server must be stored before its options are used to open the pool. A fatal failure in
    // here keeps the test body from running, so tests use db_ without checking it.
    void SetUp() override {
        TL_SKIP_WITHOUT_MYSQL();
        auto made = MySQLTestDatabase::Create();
        ASSERT_TRUE(made) << made.error().Text();
        server_ = std::move(*made);
        db_ = Open(server_->options());
        ASSERT_TRUE(db_->Exec("CREATE TABLE members (id bigint unsigned PRIMARY KEY, balance bigint NOT NULL) "
                              "ENGINE=InnoDB"));
        ASSERT_TRUE(db_->Exec("INSERT INTO members VALUES (1, 100), (2, 200)"));
    }

    // Throws because gtest's ASSERT macros need a function returning void. Refused options end the
    // test here, while a wrong password or port still yields a usable DB object.
    static std::shared_ptr<DB> Open(const MySQLOptions& o) {
        auto db = DB::OpenMySQL(o);
        if (!db) throw std::runtime_error(db.error().Text());
        return *db;
    }

    // Declared before db_, so that it is destroyed after it: the fixture lets go of its pool first
    // and of the test database last.
    std::unique_ptr<MySQLTestDatabase> server_;
    std::shared_ptr<DB> db_;
};

TEST_F(MySQLTest, ForUpdateMakesASecondTransactionWait) {
    // This transaction stays open through both halves of the test, and its lock on row 1 is what
    // the other threads run into.
    auto holder = db_->Begin();
    ASSERT_TRUE(holder);
    ASSERT_TRUE((*holder)->Query("SELECT balance FROM members WHERE id = ? FOR UPDATE", {1}));

    // A short lock wait: the second transaction (of another thread, as
    // transactions are per thread) gives up with a busy error.
    std::async(std::launch::async, [&] {
        // The connection is held so that the one-second lock wait, a session setting, applies to
        // the very connection the transaction runs on.
        auto conn = db_->Acquire();
        ASSERT_TRUE(conn);
        ASSERT_TRUE((*conn)->Exec("SET SESSION innodb_lock_wait_timeout = 1"));
        auto tx = (*conn)->Begin();
        ASSERT_TRUE(tx) << tx.error().Text();
        // By default InnoDB undoes just the statement that timed out, not the whole transaction,
        // so the same transaction can go on to lock row 2.
        auto r = (*tx)->Query("SELECT balance FROM members WHERE id = ? FOR UPDATE", {1});
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().Is(ErrBusy)) << r.error().Text();
        // Another row is not locked.
        EXPECT_TRUE((*tx)->Query("SELECT balance FROM members WHERE id = ? FOR UPDATE", {2}));
    }).get();

    // A patient one waits and then reads the committed balance.
    std::promise<void> started;
    // The row is kept outside the transaction body so that the balance read under the lock can be
    // returned after the commit.
    auto waiter = std::async(std::launch::async, [&]() -> Result<int64_t> {
        std::optional<Row> row;
        Status st = db_->WithTx([&](Tx& tx) -> Status {
            started.set_value();
            row = TL_TRY(tx.QueryRow("SELECT balance FROM members WHERE id = ? FOR UPDATE", {1}));
            TL_TRY(tx.Exec("UPDATE members SET balance = balance - 10 WHERE id = ?", {1}));
            return Ok();
        });
        if (!st) return Fail(st.error());
        return row->Get<int64_t>(0);
    });
    // Waiting for the promise first means the 300 ms measure a transaction that has begun, not a
    // thread that is slow to start.
    started.get_future().wait();
    EXPECT_EQ(waiter.wait_for(milliseconds(300)), std::future_status::timeout);
    ASSERT_TRUE((*holder)->Exec("UPDATE members SET balance = 150 WHERE id = ?", {1}));
    ASSERT_TRUE((*holder)->Commit());
    auto seen = waiter.get();
    ASSERT_TRUE(seen) << seen.error().Text();
    // A locking read returns the latest committed value, so the waiter sees the holder's 150
    // rather than the original 100. Its own update then leaves 150 - 10 = 140.
    EXPECT_EQ(*seen, 150);
    EXPECT_EQ((*db_->QueryRow("SELECT balance FROM members WHERE id = 1"))->Get<int64_t>(0), 140);
}

TEST_F(MySQLTest, HeldConnectionKeepsItsAdvisoryLock) {
    auto conn = db_->Acquire();
    ASSERT_TRUE(conn);
    // Lock names are shared by the whole server, so the database name is part of this one. The
    // time-out of 0 makes GET_LOCK answer at once: 1 when taken, 0 when another connection has it.
    auto got = (*conn)->QueryRow("SELECT GET_LOCK(?, ?)", {"tellam_migrate_" + server_->name(), 0});
    ASSERT_TRUE(got && *got);
    EXPECT_EQ((**got).Get<std::optional<int64_t>>(0), 1);
    // Any other connection of the pool is refused the lock meanwhile.
    auto other = db_->QueryRow("SELECT GET_LOCK(?, ?)", {"tellam_migrate_" + server_->name(), 0});
    ASSERT_TRUE(other && *other);
    EXPECT_EQ((**other).Get<int64_t>(0), 0);
    // The lock belongs to the connection, which stays open when it goes back to the pool, so it
    // has to be released explicitly.
    ASSERT_TRUE((*conn)->Query("SELECT RELEASE_LOCK(?)", {"tellam_migrate_" + server_->name()}));
}

TEST_F(MySQLTest, DateTimesAreWallClockTimesOfTheConnectionZone) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE times (at datetime(3) NULL)"));
    // This instant is 06:07:09.123456 UTC. The column keeps three decimals, so .123 comes back,
    // and the six-digit %f shows it as .123000.
    const TimePoint when = TimePoint(seconds(1709618829)) + microseconds(123456);
    struct Case {
        const char* loc;
        const char* stored;
    } cases[] = {
        {"Local", "2024-03-05 14:07:09.123000"},
        {"Asia/Shanghai", "2024-03-05 14:07:09.123000"},
        {"UTC", "2024-03-05 06:07:09.123000"},
        {"-05:00", "2024-03-05 01:07:09.123000"},
    };
    // Each zone needs its own pool, as the zone is a connection option. The table is emptied first
    // so that the query finds just the row written in this zone.
    for (const auto& c : cases) {
        MySQLOptions o = server_->options();
        o.loc = c.loc;
        auto db = Open(o);
        ASSERT_TRUE(db->Exec("DELETE FROM times"));
        ASSERT_TRUE(db->Exec("INSERT INTO times VALUES (?)", {when}));
        // The second column is formatted by the server and shows the wall clock actually stored.
        // Reading back the time alone would also succeed if the same wrong zone were used in both
        // directions.
        auto row = db->QueryRow("SELECT at, DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s.%f') FROM times");
        ASSERT_TRUE(row && *row);
        EXPECT_EQ((**row).Get<TimePoint>(0), TimePoint(seconds(1709618829)) + milliseconds(123)) << c.loc;
        EXPECT_EQ((**row).Get<std::string>(1), c.stored) << c.loc;
    }
    // A zone that is not supported is refused when the pool is opened, before any statement runs.
    MySQLOptions o = server_->options();
    o.loc = "Europe/Paris";
    EXPECT_FALSE(DB::OpenMySQL(o));
}

TEST_F(MySQLTest, ResultTypesOfExpressions) {
    auto row = db_->QueryRow("SELECT SUM(balance), AVG(balance), COUNT(*), MAX(id), NULL, 'x' FROM members");
    ASSERT_TRUE(row && *row);
    // With balances 100 and 200 the sum is 300 and the average 150. MySQL computes both as
    // DECIMAL, yet they must be readable as an integer and a double.
    EXPECT_EQ((**row).Get<int64_t>(0), 300);  // DECIMAL on the wire
    EXPECT_DOUBLE_EQ((**row).Get<double>(1), 150.0);
    EXPECT_EQ((**row).Get<int64_t>(2), 2);
    EXPECT_EQ((**row).Get<uint64_t>(3), 2u);
    EXPECT_TRUE((**row).IsNull(4));
    EXPECT_EQ((**row).Get<std::string>(5), "x");
}

TEST_F(MySQLTest, StatementsSurviveTableChanges) {
    // The same text runs before and after the ALTER, so column information held over from the
    // first run would show up as 2 columns instead of 3.
    const char* sql = "SELECT * FROM members WHERE id = ?";
    auto before = db_->QueryRow(sql, {1});
    ASSERT_TRUE(before && *before);
    EXPECT_EQ((**before).size(), 2u);
    ASSERT_TRUE(db_->Exec("ALTER TABLE members ADD COLUMN note varchar(10) NULL"));
    auto after = db_->QueryRow(sql, {1});
    ASSERT_TRUE(after && *after) << (after ? "" : after.error().Text());
    EXPECT_EQ((**after).size(), 3u);
}

TEST_F(MySQLTest, LostConnectionLeavesThePool) {
    MySQLOptions o = server_->options();
    // With a single slot, the later query has to get past the killed connection instead of picking
    // another one.
    o.limits.maxOpen = 1;
    auto db = Open(o);
    auto id = db->QueryRow("SELECT CONNECTION_ID()");
    ASSERT_TRUE(id && *id);
    // Sent through the fixture's pool, so the connection that is killed is not the one running the
    // statement.
    ASSERT_TRUE(db_->Exec("KILL ?", {(**id).Get<uint64_t>(0)}));
    // KILL returns before the server has let the connection go.
    const auto deadline = steady_clock::now() + seconds(30);
    // Polls every 20 ms until the id leaves the process list, and fails after 30 seconds rather
    // than hanging. Querying earlier could still reach the old connection.
    for (;;) {
        auto left = db_->QueryRow("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?",
                                  {(**id).Get<uint64_t>(0)});
        ASSERT_TRUE(left && *left) << (left ? "" : left.error().Text());
        if ((**left).Get<int64_t>(0) == 0) break;
        ASSERT_LT(steady_clock::now(), deadline) << "the killed connection is still listed";
        std::this_thread::sleep_for(milliseconds(20));
    }
    // The dead idle connection is noticed and replaced.
    auto again = db->QueryRow("SELECT CONNECTION_ID()");
    ASSERT_TRUE(again && *again) << again.error().Text();
    EXPECT_NE((**again).Get<uint64_t>(0), (**id).Get<uint64_t>(0));
}

TEST_F(MySQLTest, ConnectFailuresNeverShowThePassword) {
    MySQLOptions o = server_->options();
    o.password = "definitely-wrong-password";
    auto db = Open(o);
    Status st = db->Ping();
    ASSERT_FALSE(st);
    // 1045 is the server's access-denied code. Finding it shows that the login itself was refused,
    // and that the error text still carries the cause without the password.
    EXPECT_NE(st.error().Text().find("1045"), std::string::npos) << st.error().Text();
    EXPECT_EQ(st.error().Text().find(o.password), std::string::npos);

    // Nobody listens on port 1: the connect time-out bounds the wait.
    o = server_->options();
    o.port = 1;
    o.connectTimeout = seconds(2);
    auto started = steady_clock::now();
    EXPECT_FALSE(Open(o)->Ping());
    // The bound is twice the two-second time-out, leaving slack for a slow machine while still
    // catching a time-out that is ignored.
    EXPECT_LT(steady_clock::now() - started, seconds(4));
}

TEST_F(MySQLTest, TLSModes) {
    auto ca = tellam::testing::MySQLTestCA();
    if (!ca) GTEST_SKIP() << "the test server has no TLS certificate (TELLAM_TEST_MYSQL_CA is not set)";
    // Ssl_cipher is empty on an unencrypted connection. SHOW STATUS returns name and value, so the
    // cipher is column 1; a failed connection comes back as the error.
    auto cipher = [](const MySQLOptions& o) -> Result<std::string> {
        auto db = Open(o);
        auto row = TL_TRY(db->QueryRow("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
        return row ? row->Get<std::string>(1) : std::string();
    };
    struct Case {
        const char* name;
        TLS tls;
        std::string host, caFile;
        bool connects, encrypted;
    } cases[] = {
        {"off", TLS::Off, "127.0.0.1", "", true, false},
        {"preferred", TLS::Preferred, "127.0.0.1", "", true, true},
        {"required", TLS::Required, "127.0.0.1", "", true, true},
        {"verify-ca", TLS::VerifyCA, "127.0.0.1", *ca, true, true},
        // The certificate names "localhost", not the address.
        {"verify-full by address", TLS::VerifyFull, "127.0.0.1", *ca, false, false},
        {"verify-full by name", TLS::VerifyFull, "localhost", *ca, true, true},
        // The test CA is no system root.
        {"verify-ca against system roots", TLS::VerifyCA, "127.0.0.1", "", false, false},
    };
    for (const auto& c : cases) {
        MySQLOptions o = server_->options();
        o.tls = c.tls;
        o.host = c.host;
        o.tlsCa = c.caFile;
        auto got = cipher(o);
        EXPECT_EQ(got.has_value(), c.connects) << c.name << ": " << (got ? *got : got.error().Text());
        if (got) {
            // Encryption is checked just for connections that succeed, so the value in the refused
            // cases has no effect.
            EXPECT_EQ(!got->empty(), c.encrypted) << c.name;
        }
    }
}

}  // namespace
}  // namespace tellam::platform::sql
