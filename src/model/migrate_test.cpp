/*
 * Runs the migration on SQLite and MySQL and checks what it leaves behind: tables, indexes, seeded
 * rows, converted old rows, and the error text when a start is refused. Most tests share one
 * fixture, which opens a database for the engine under test and captures the log; a test then
 * prepares a state, runs the migration once or more and reads the rows back. States the finished
 * schema would reject, such as two open services on one table, are built by creating the tables
 * alone first. A derived fixture holds the MySQL-only cases, and two plain tests cover an old
 * SQLite file and a fresh data folder.
 */
#include "model/migrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/clock.h"
#include "infra/password/password.h"
#include "infra/sqlite/sqlite.h"
#include "model/admin.h"
#include "model/employee_level.h"
#include "model/member_level.h"
#include "model/member_search.h"
#include "model/partial_index.h"
#include "model/record_store.h"
#include "model/schema_tables.h"
#include "model/store.h"
#include "model/timed_service.h"
#include "model/timed_service_interval.h"
#include "platform/sql/schema.h"
#include "testing/test_database.h"

namespace tellam::model {
namespace {

using platform::sql::DB;
using testing::Engine;

// Every row of every table as text, to tell whether a run changed anything.
std::string Snapshot(DB& db) {
    std::string out;
    for (const auto* t : SchemaTables()) {
        // The fixed order by id makes two snapshots comparable, since without it an engine may
        // return the same rows in another order. It also means that every table listed in
        // SchemaTables needs an id column.
        auto rows = db.Query("SELECT * FROM " + QuoteIdent(t->name) + " ORDER BY id");
        if (!rows) return "error: " + rows.error().Text();
        out += t->name + "\n";
        for (const auto& row : rows->rows) {
            // NULL is spelled out so that a column that changes between null and empty text shows
            // up as a difference. Time columns are included, so a row that was merely stamped
            // again differs too.
            for (size_t i = 0; i < row.size(); ++i) out += (row.IsNull(i) ? "NULL" : row[i].AsText()) + "|";
            out += "\n";
        }
    }
    return out;
}

// Long enough for every other test of the suite to take its turn at the lock.
constexpr std::chrono::seconds kQueueWait{600};

// The test parameter picks the engine, so each test body runs once per engine and branches on
// MySQL() where the two are expected to end up in different states.
class MigrateTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        tdb_ = testing::OpenTestDatabase(GetParam());
        // This has to come before the check of the database pointer: an engine that cannot be used
        // here is reported as skipped, not as failed. The macro returns from SetUp, and gtest then
        // leaves out the test body.
        if (!tdb_.skipReason.empty()) GTEST_SKIP() << tdb_.skipReason;
        ASSERT_TRUE(tdb_.db);
        sink_ = std::make_shared<infra::logger::MemorySink>();
        log_ = std::make_shared<infra::logger::Logger>(sink_);
        // The lock is the server's, not the database's: every test running
        // beside this one on the shared server takes its turn under it, and on
        // a loaded machine the queue outlasts the program's 30 seconds.
        options_.lockWait = kQueueWait;
        // Given explicitly so that the seeded hash can be checked against a known text whatever
        // the build setting is.
        options_.initialPassword = "135790";
    }
    DB& db() { return *tdb_.db; }
    // Reads options_ at the time of the call, so a test changes the lock wait first and then runs.
    // The status is handed back unchecked because several tests expect a failure.
    Status Run() { return Migrate(tdb_.db, log_, base::SystemClock(), options_); }
    bool MySQL() const { return GetParam() == Engine::MySQL; }

    // Creates the tables only, so that rows can be put in before the data steps.
    void CreateTables() {
        // The partial unique indexes are not made here, which is what lets a test insert rows that
        // break them. A failed ASSERT_TRUE leaves only this helper, and it compiles only because
        // the helper returns void.
        for (const auto* t : SchemaTables()) ASSERT_TRUE(platform::sql::MigrateTable(db(), *t)) << t->name;
    }

    // Adds a service that is live unless deleted_at is non-zero and has nothing to pay unless
    // final_amount is given. The insert is checked with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value. The id returned is the one Insert wrote
    // into the record.
    uint64_t AddService(uint64_t table_id, const std::string& status, uint64_t deleted_at = 0,
                        int64_t final_amount = 0) {
        TimedService s;
        s.MemberID = 1;
        s.UnitMinutes = 15;
        s.TableID = table_id;
        s.Status = TimedServiceStatus(status);
        s.DeletedAt = deleted_at;
        s.FinalAmount = final_amount;
        s.AdminID = 1;
        EXPECT_TRUE(Insert(db(), s, base::SystemClock().Now()));
        return s.ID;
    }

    testing::TestDatabase tdb_;
    std::shared_ptr<infra::logger::MemorySink> sink_;
    std::shared_ptr<infra::logger::Logger> log_;
    MigrateOptions options_;
};

TEST_P(MigrateTest, NewDatabaseGetsEveryTableIndexAndSeedRow) {
    auto st = Run();
    ASSERT_TRUE(st) << st.error().Text();
    for (const auto* t : SchemaTables()) EXPECT_TRUE(*platform::sql::HasTable(db(), t->name)) << t->name;
    for (const auto& idx : PartialIndexes())
        EXPECT_TRUE(*platform::sql::HasIndex(db(), idx.table, idx.name)) << idx.name;
    EXPECT_TRUE(*platform::sql::HasIndex(db(), "members", "udx_member_phone"));

    // Deleted rows are selected as well, so a second account would be noticed even if it were
    // soft-deleted.
    auto admins = Select<Admin>(db(), {}, {}, {}, Scope::WithDeleted);
    ASSERT_TRUE(admins);
    ASSERT_EQ(admins->size(), 1u);
    const Admin& a = admins->front();
    EXPECT_EQ(a.ID, 1u);
    EXPECT_EQ(a.Username, "admin");
    EXPECT_EQ(a.Nickname, "管理员");
    EXPECT_EQ(a.Role, "manager");
    EXPECT_EQ(a.Status, "active");
    EXPECT_TRUE(a.MustChangePassword);
    EXPECT_TRUE(a.CanViewMemberContact);
    EXPECT_FALSE(a.FirstPasswordPrompted);
    EXPECT_FALSE(a.AdminID);
    EXPECT_FALSE(a.DeletedAt);
    // rfind with position 0 matches only at the start of the text, so this tests for the bcrypt
    // prefix. The hash itself is salted and differs from run to run, which is why the password is
    // verified on the next line instead of compared.
    EXPECT_EQ(a.Password.rfind("$2b$", 0), 0u);
    EXPECT_TRUE(infra::password::VerifyPassword(a.Password, "135790"));

    auto store = FindByID<Store>(db(), 1);
    ASSERT_TRUE(store && *store);
    EXPECT_EQ((*store)->Name, "");
    auto levels = Select<MemberLevel>(db(), {});
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 1u);
    EXPECT_EQ((*levels)[0].Name, "普通会员");
    EXPECT_EQ((*levels)[0].Discount, 10000);
    EXPECT_EQ((*levels)[0].Sort, 0);
    auto staff = Select<EmployeeLevel>(db(), {});
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->size(), 1u);
    EXPECT_EQ((*staff)[0].Name, "普通员工");

    if (MySQL()) {
        auto ready = sink_->Records();
        ASSERT_FALSE(ready.empty());
        // The ready message has to be the last record, so nothing may be logged after it on a
        // successful MySQL run.
        EXPECT_EQ(ready.back()["msg"], "MySQL 表结构已就绪");
    }
}

TEST_P(MigrateTest, SecondRunChangesNoRow) {
    ASSERT_TRUE(Run());
    AddService(3, "ended", 0, 500);  // ended, unsettled, something to pay: stays
    // Account 1 is a manager with the contact permission switched off by hand. A data step that
    // granted the permission again on every start would turn it back on and show up in the
    // snapshot.
    ASSERT_TRUE(
        UpdateColumns<Admin>(db(), 1, {{"can_view_member_contact", false}}, base::SystemClock().Now()));
    // Taken after the two changes above, so the comparison covers the second run alone.
    const std::string before = Snapshot(db());
    auto st = Run();
    ASSERT_TRUE(st) << st.error().Text();
    EXPECT_EQ(Snapshot(db()), before);
}

// A file of the earlier index set: the indexes no read uses, which cost
// every checkout a page each, and on SQLite the indexes of a bill's card and
// of a trade's bill or recharge over every row. The migration drops the
// first and keeps the others to the rows that have a card, bill or recharge.
TEST_P(MigrateTest, AnEarlierIndexSetGetsTheCheckoutsOwn) {
    CreateTables();
    const struct {
        const char* table;
        const char* index;
        const char* columns;
    } unused[] = {
        {"bills", "idx_bills_admin_id", "admin_id"},
        {"bills", "idx_bills_cancel_admin_id", "cancel_admin_id"},
        {"trades", "idx_trades_admin_id", "admin_id"},
        {"trades", "idx_trades_withdrawal_id", "withdrawal_id"},
        {"trades", "idx_trades_times_card_id", "times_card_id"},
        {"bill_items", "idx_bill_item_source", "source_type, source_id"},
    };
    // These are created on both engines, as the plain CREATE INDEX statement is valid on each.
    for (const auto& u : unused) {
        const std::string sql = std::string("CREATE INDEX ") + u.index + " ON " + u.table + " (" + u.columns + ")";
        ASSERT_TRUE(db().Exec(sql)) << sql;
    }
    const struct {
        const char* table;
        const char* index;
        const char* column;
        const char* rows;
    } partial[] = {
        {"bills", "idx_bills_times_card_id", "times_card_id", " WHERE `times_card_id` <> 0"},
        {"bills", "idx_bills_deleted_at", "deleted_at", " WHERE `deleted_at` IS NOT NULL"},
        {"trades", "idx_trades_deleted_at", "deleted_at", " WHERE `deleted_at` IS NOT NULL"},
        {"trades", "idx_trades_bill_id", "bill_id", " WHERE `bill_id` IS NOT NULL"},
        {"trades", "idx_trades_recharge_id", "recharge_id", " WHERE `recharge_id` IS NOT NULL"},
    };
    // Only SQLite has partial indexes, so only there are the indexes replaced by ones over every
    // row. DROP INDEX without a table name is SQLite's syntax as well; MySQL would want ON and the
    // table.
    if (!MySQL()) {
        for (const auto& p : partial) {
            ASSERT_TRUE(db().Exec(std::string("DROP INDEX ") + p.index));
            ASSERT_TRUE(db().Exec(std::string("CREATE INDEX ") + p.index + " ON " + p.table + " (" + p.column + ")"));
        }
    }
    // A trade with recharge 5 is present before the migration, so the index is rebuilt over
    // existing data and the query at the end has a row to find.
    ASSERT_TRUE(db().Exec("INSERT INTO trades (type, member_id, balance_delta, cash_delta, pre_balance, post_balance, "
                          "recharge_id, admin_id) VALUES ('recharge', 1, 100, 100, 0, 100, 5, 1)"));

    // The first run converts the indexes; the second has to recognise the converted ones and leave
    // the same set in place.
    for (int run = 0; run < 2; ++run) {
        auto st = Run();
        ASSERT_TRUE(st) << st.error().Text();
        for (const auto& u : unused) EXPECT_FALSE(*platform::sql::HasIndex(db(), u.table, u.index)) << u.index;
        for (const auto& p : partial) {
            EXPECT_TRUE(*platform::sql::HasIndex(db(), p.table, p.index)) << p.index;
            if (MySQL()) continue;
            auto sql = db().QueryRow("SELECT sql FROM sqlite_master WHERE name = ?", {std::string(p.index)});
            ASSERT_TRUE(sql && *sql) << p.index;
            // sqlite_master keeps the text of the CREATE INDEX statement, and its end tells the
            // two kinds apart. An index on recharge_id that ends in the WHERE clause passes; one
            // over every row ends with the column list and fails.
            EXPECT_TRUE((*sql)->Get<std::string>(0).ends_with(p.rows)) << (*sql)->Get<std::string>(0);
        }
    }
    auto found = db().QueryRow("SELECT id FROM trades WHERE recharge_id = ? AND type = 'recharge'", {uint64_t{5}});
    ASSERT_TRUE(found && *found);
}

TEST_P(MigrateTest, PartialIndexesGuardTablesAndOpenIntervals) {
    ASSERT_TRUE(Run());
    AddService(2, "running");
    // Filled in by hand because AddService expects its insert to succeed, while this one must be
    // refused. Paused counts as occupying the table just as running does: both differ from
    // 'ended', so both rows carry key 2.
    TimedService second;
    second.MemberID = 2;
    second.UnitMinutes = 15;
    second.TableID = 2;
    second.Status = TimedServiceStatus(TimedServiceStatus::kPaused);
    second.AdminID = 1;
    EXPECT_FALSE(Insert(db(), second, base::SystemClock().Now()));
    AddService(2, "ended");       // an ended service frees the table
    AddService(2, "running", 9);  // so does a voided one
    AddService(0, "running");     // no table: any number
    AddService(0, "running");

    TimedServiceInterval open;
    open.TimedServiceID = 7;
    open.StartedAt = std::chrono::system_clock::now();
    ASSERT_TRUE(Insert(db(), open, base::SystemClock().Now()));
    TimedServiceInterval closed = open;
    // The copy carries the id of the row just inserted. It is cleared, here and for the third
    // interval, so that a clash of primary keys cannot be what decides the result: the closed
    // interval has to pass and the second open one has to fail on the index alone.
    closed.ID = 0;
    closed.EndedAt = std::chrono::system_clock::now();
    EXPECT_TRUE(Insert(db(), closed, base::SystemClock().Now()));
    TimedServiceInterval again = open;
    again.ID = 0;
    EXPECT_FALSE(Insert(db(), again, base::SystemClock().Now()));
}

TEST_P(MigrateTest, RowsBreakingAPartialIndexStopTheStartNamingThem) {
    CreateTables();
    // Both inserts succeed because the unique index does not exist yet. The run then finds two
    // services that have not ended on table 4.
    uint64_t a = AddService(4, "running");
    uint64_t b = AddService(4, "paused");
    auto st = Run();
    ASSERT_FALSE(st);
    const std::string& text = st.error().Text();
    // The text is built in two layers: createPartialIndex puts the index name in front, and the
    // conflict check supplies the shared value and the row ids. The prefix is tested at position
    // 0, the rest anywhere in the text.
    EXPECT_EQ(text.rfind("创建索引 udx_timed_service_active_table 失败: ", 0), 0u) << text;
    EXPECT_NE(text.find("table_id = 4"), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(a)), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(b)), std::string::npos) << text;
    // The conflict check runs before the index is created, so a refused start leaves no index
    // behind.
    EXPECT_FALSE(*platform::sql::HasIndex(db(), "timed_services", "udx_timed_service_active_table"));
}

// SQLite runs the whole migration as one transaction: a step that fails
// takes back what the steps before it did (here the seeded rows). MySQL
// commits each schema change by itself and keeps them.
TEST_P(MigrateTest, AFailedRunOnSQLiteLeavesTheFileAsItWas) {
    CreateTables();
    AddService(4, "running");
    AddService(4, "paused");
    ASSERT_FALSE(Run());
    auto admins = Count<Admin>(db(), {}, {}, Scope::WithDeleted);
    ASSERT_TRUE(admins);
    auto stores = Count<Store>(db());
    ASSERT_TRUE(stores);
    // The rows are seeded before the partial indexes are tried. When the index on table 4 fails,
    // MySQL has already kept the one account and the one store, while SQLite rolls both back to 0.
    EXPECT_EQ(*admins, MySQL() ? 1 : 0);
    EXPECT_EQ(*stores, MySQL() ? 1 : 0);
}

TEST_P(MigrateTest, EndedServicesWithNothingToPayAreSettled) {
    CreateTables();
    // All three use table 0, which the unique index leaves out. The step settles a service only if
    // it is ended, not voided and has a final amount of 0: the first meets all three conditions,
    // the second owes 5 and the third has a deletion time.
    uint64_t zero = AddService(0, "ended", 0, 0);
    uint64_t owes = AddService(0, "ended", 0, 5);
    uint64_t voided = AddService(0, "ended", 1714530000, 0);
    ASSERT_TRUE(Run());
    // Ordering by id gives the order of insertion, so positions 0, 1 and 2 are the three services
    // above. Without WithDeleted the voided one would be missing and the size check would fail.
    auto rows = Select<TimedService>(db(), {}, {}, "ORDER BY `id`", Scope::WithDeleted);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].ID, zero);
    EXPECT_EQ((*rows)[0].SettleStatus, "settled");
    EXPECT_EQ((*rows)[0].BillID, 0u);
    EXPECT_EQ((*rows)[1].ID, owes);
    EXPECT_EQ((*rows)[1].SettleStatus, "unsettled");
    EXPECT_EQ((*rows)[2].ID, voided);
    EXPECT_EQ((*rows)[2].SettleStatus, "unsettled");
}

TEST_P(MigrateTest, DeletedSuperAccountIsRestoredNotReseeded) {
    ASSERT_TRUE(Run());
    // The changed nickname marks the row. A freshly seeded account would have the default nickname
    // again, so finding this one proves that the old row came back.
    ASSERT_TRUE(UpdateColumns<Admin>(db(), 1, {{"nickname", "老板"}}, base::SystemClock().Now()));
    ASSERT_EQ(*SoftDeleteByID<Admin>(db(), 1, base::SystemClock().Now()), 1);
    auto st = Run();
    ASSERT_TRUE(st) << st.error().Text();
    auto admin = FindByID<Admin>(db(), 1);
    ASSERT_TRUE(admin && *admin);
    EXPECT_EQ((*admin)->Nickname, "老板");
    // Counting deleted rows too shows that no second account was put beside the restored one.
    EXPECT_EQ(*Count<Admin>(db(), {}, {}, Scope::WithDeleted), 1);
    bool warned = false;
    // All records are searched because the warning need not be the last one: on MySQL the ready
    // message follows it.
    for (auto& r : sink_->Records()) warned |= r["msg"] == "超级管理员账号已被删除，已恢复";
    EXPECT_TRUE(warned);
}

TEST_P(MigrateTest, ExistingLevelsAreKeptAndAMissingEmployeeLevelIsAdded) {
    CreateTables();
    // One existing member level is enough to keep the default one out. Employee levels are looked
    // at separately, so their default is still added.
    MemberLevel vip;
    vip.Name = "VIP";
    vip.Sort = 1;
    vip.Discount = 8800;
    ASSERT_TRUE(Insert(db(), vip, base::SystemClock().Now()));
    ASSERT_TRUE(Run());
    auto levels = Select<MemberLevel>(db(), {});
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 1u);
    EXPECT_EQ((*levels)[0].Name, "VIP");
    EXPECT_EQ(*Count<EmployeeLevel>(db()), 1);
}

// The advisory lock and the generated-column indexes exist on MySQL only.
class MySQLMigrateTest : public MigrateTest {};

TEST_P(MySQLMigrateTest, WaitsForTheMigrationLockAndGivesUp) {
    // MySQL ties an advisory lock to the session that took it, so the lock is held on a connection
    // of its own. The same connection has to release it further down, and must therefore stay open
    // until then.
    auto other = db().Acquire();
    ASSERT_TRUE(other);
    auto got = (*other)->QueryRow("SELECT GET_LOCK('tellam_migrate', 60)");
    ASSERT_TRUE(got && *got);
    // GET_LOCK returns 1 when the lock was obtained and 0 when the wait ran out.
    ASSERT_EQ((*got)->Get<int64_t>(0), 1);

    options_.lockWait = std::chrono::seconds(1);
    auto start = std::chrono::steady_clock::now();
    auto st = Run();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "等待数据库迁移锁超时：可能有另一台设备正在初始化或升级表结构，请稍后重试");
    // The bound of 900 ms sits a little under the wait of one second, so a small difference
    // between the server's timer and this clock does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // The lock is taken before any schema change, so a run that gives up must not have created a
    // table.
    EXPECT_FALSE(*platform::sql::HasTable(db(), "admins"));

    // Once the other machine is done, the start passes.
    ASSERT_TRUE((*other)->QueryRow("SELECT RELEASE_LOCK('tellam_migrate')"));
    // The short wait would fail here whenever another test holds the server-wide lock.
    options_.lockWait = kQueueWait;
    auto again = Run();
    EXPECT_TRUE(again) << again.error().Text();
}

TEST_P(MySQLMigrateTest, RefusesAnOldPlainIndexAndCompletesAHalfMadeOne) {
    ASSERT_TRUE(Run());
    // A run that stopped after the generated column: only the key is added.
    ASSERT_TRUE(db().Exec("ALTER TABLE timed_services DROP INDEX udx_timed_service_active_table"));
    ASSERT_TRUE(Run());
    EXPECT_TRUE(*platform::sql::HasIndex(db(), "timed_services", "udx_timed_service_active_table"));

    // An earlier version's plain unique key of that name needs a person.
    ASSERT_TRUE(db().Exec("ALTER TABLE timed_services DROP INDEX udx_timed_service_active_table"));
    // With the column gone and a plain key under the same name, the migration sees an index
    // without its generated column and refuses. The key contains id, so it rules out no pair of
    // rows and does not guard the table.
    ASSERT_TRUE(db().Exec("ALTER TABLE timed_services DROP COLUMN active_table_key"));
    ASSERT_TRUE(
        db().Exec("ALTER TABLE timed_services ADD UNIQUE KEY udx_timed_service_active_table (table_id, id)"));
    auto st = Run();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(),
              "创建索引 udx_timed_service_active_table 失败: 索引 udx_timed_service_active_table "
              "已存在但不是生成列索引（可能是旧版本建的全表唯一索引），请人工核对后删除重建");
}

INSTANTIATE_TEST_SUITE_P(Engines, MigrateTest, ::testing::Values(Engine::SQLite, Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });
// gtest registers tests by fixture name, so the derived fixture brings only its own tests and does
// not run those of MigrateTest again.
INSTANTIATE_TEST_SUITE_P(Engines, MySQLMigrateTest, ::testing::Values(Engine::MySQL),
                         [](const auto& info) { return std::string(testing::EngineName(info.param)); });

// A data file of an older version: accounts without the contact permission,
// member levels with `score`, columns missing that are NOT NULL today.
TEST(MigrateLegacyTest, OlderSQLiteFileIsBroughtUpToDate) {
    auto tdb = testing::OpenTestDatabase(Engine::SQLite);
    ASSERT_TRUE(tdb.db);
    DB& db = *tdb.db;
    // The statements run in the order listed, so each table comes before its indexes and rows.
    // Account 1 exists already, with a password that the seeding must not replace.
    for (const char* sql : {
             "CREATE TABLE admins (id integer PRIMARY KEY AUTOINCREMENT, created_at datetime, updated_at "
             "datetime, "
             "deleted_at datetime, username varchar(50) NOT NULL, password varchar(255) NOT NULL, nickname "
             "varchar(50), "
             "role varchar(20) NOT NULL DEFAULT 'cashier', status varchar(20) DEFAULT 'active')",
             "CREATE UNIQUE INDEX idx_admins_username ON admins (username)",
             "INSERT INTO admins (id, username, password, role) VALUES (1, 'admin', 'h', 'manager'), "
             "(2, 'c1', 'h', 'cashier')",
             "INSERT INTO admins (id, username, password, role, deleted_at) VALUES "
             "(3, 'm2', 'h', 'manager', '2024-01-01 00:00:00+08:00')",
             "CREATE TABLE member_levels (id integer PRIMARY KEY AUTOINCREMENT, created_at datetime, "
             "updated_at datetime, name varchar(50) NOT NULL, score integer NOT NULL DEFAULT 0, "
             "discount integer NOT NULL DEFAULT 10000, `desc` varchar(255))",
             "INSERT INTO member_levels (name, score, discount) VALUES ('银卡', 3, 9500), ('金卡', 7, 9000)",
             "CREATE TABLE gift_grants (id integer PRIMARY KEY AUTOINCREMENT, recharge_id integer NOT NULL, "
             "consume_item_id integer NOT NULL)",
             "CREATE UNIQUE INDEX udx_gift_grant_recharge_item ON gift_grants (recharge_id, consume_item_id)",
             "INSERT INTO gift_grants (recharge_id, consume_item_id) VALUES (1, 2)",
             "CREATE TABLE trades (id integer PRIMARY KEY AUTOINCREMENT, deleted_at datetime, balance_delta integer)",
             "CREATE INDEX idx_trades_live_balance ON trades (deleted_at, balance_delta)",
         }) {
        ASSERT_TRUE(db.Exec(sql)) << sql;
    }
    auto st = Migrate(tdb.db, infra::logger::NewDiscard(), base::SystemClock());
    ASSERT_TRUE(st) << st.error().Text();

    auto admins = Select<Admin>(db, {}, {}, "ORDER BY `id`", Scope::WithDeleted);
    ASSERT_TRUE(admins);
    ASSERT_EQ(admins->size(), 3u);
    // When the permission column is added, existing managers receive it and cashiers do not.
    EXPECT_TRUE((*admins)[0].CanViewMemberContact);
    EXPECT_FALSE((*admins)[1].CanViewMemberContact);
    EXPECT_TRUE((*admins)[2].CanViewMemberContact);  // deleted managers too
    EXPECT_EQ((*admins)[0].Password, "h");           // the existing account 1 is kept

    auto levels = Select<MemberLevel>(db, {}, {}, "ORDER BY `id`");
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 2u);
    // The old score becomes the sort value, 3 and 7 here, and the old column is dropped only after
    // its values have been carried over.
    EXPECT_EQ((*levels)[0].Sort, 3);
    EXPECT_EQ((*levels)[1].Sort, 7);
    EXPECT_FALSE(*platform::sql::HasColumn(db, "member_levels", "score"));

    EXPECT_FALSE(*platform::sql::HasIndex(db, "gift_grants", "udx_gift_grant_recharge_item"));
    EXPECT_FALSE(*platform::sql::HasIndex(db, "trades", "idx_trades_live_balance"));
    auto grant = db.QueryRow("SELECT item_name, total_times, status FROM gift_grants");
    ASSERT_TRUE(grant && *grant);
    // The row was written before these columns existed. SQLite adds a NOT NULL column only with a
    // non-null default, and the old row takes that default, such as 0 for total_times.
    EXPECT_EQ((*grant)->Get<std::string>(0), "");
    EXPECT_EQ((*grant)->Get<int64_t>(1), 0);
    EXPECT_EQ((*grant)->Get<std::string>(2), "normal");
}

std::string FileHead(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s(16, '\0');
    in.read(s.data(), 16);
    // Cut to the bytes really read: a file of 10 bytes gives 10 characters, and one that cannot be
    // opened gives none. The caller can thus tell a short file from a full head.
    s.resize(static_cast<size_t>(in.gcount()));
    return s;
}

TEST(MigrateDataFolderTest, NewDataFolderGetsAnEncryptedDataFileWithTheSchema) {
    testing::ScopedDataDir dir;
    auto db = infra::sqlite::New(infra::logger::NewDiscard());
    ASSERT_TRUE(db) << db.error().Text();
    auto st = Migrate(*db, infra::logger::NewDiscard(), base::SystemClock());
    ASSERT_TRUE(st) << st.error().Text();
    auto count = (*db)->QueryRow(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'");
    ASSERT_TRUE(count && *count);
    // The records' tables and the member search's, the FTS5 index among them.
    const auto search = std::count_if(MemberSearchObjects().begin(), MemberSearchObjects().end(),
                                      [](const auto& o) { return o.type == "table"; });
    // Comparing for equality catches a table too many as well as one missing. SQLite's own
    // sqlite_sequence, which comes with AUTOINCREMENT, is left out by the query.
    EXPECT_EQ((*count)->Get<int64_t>(0), static_cast<int64_t>(SchemaTables().size()) + search);
    for (const auto& idx : PartialIndexes()) EXPECT_TRUE(*platform::sql::HasIndex(**db, idx.table, idx.name));
    auto admin = FindByID<Admin>(**db, 1);
    ASSERT_TRUE(admin && *admin);
    EXPECT_TRUE(infra::password::VerifyPassword((*admin)->Password, build::kInitialAdminPassword));
    (*db)->Close();

    const auto file = dir.data_dir() / "data.db";
    const std::string head = FileHead(file);
    // Checked first because a missing or short file would also differ from the plain header and
    // pass the next line.
    ASSERT_EQ(head.size(), 16u);
    // An unencrypted SQLite file starts with these 15 characters and a zero byte. The length of 16
    // is given because the string would otherwise end before the zero byte and could not equal any
    // 16-byte head.
    EXPECT_NE(head, std::string("SQLite format 3\0", 16));
}

}  // namespace
}  // namespace tellam::model
