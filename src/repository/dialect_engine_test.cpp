// The dialect helpers on the real engines: the same query text per dialect
// must give the same answers on SQLite and on MySQL.
#include <gtest/gtest.h>

#include "platform/sql/db.h"
#include "repository/dialect.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace tellam::repository {
namespace {

using namespace std::chrono;
using platform::sql::DB;

// Local (Asia/Shanghai) wall-clock time as a time point.
platform::sql::TimePoint Local(year_month_day d, hours h = 0h, minutes m = 0min, seconds s = 0s) {
    // sys_days counts from midnight UTC, so eight hours come off to reach the instant of that
    // local time: 2024-03-01 00:00 becomes 2024-02-29 16:00 UTC. The expected texts hold when the
    // local zone is UTC+8.
    return sys_days(d) + h + m + s - 8h;
}

// Gives each test its own `samples` table on the engine named by the parameter, with the same
// columns on both, so that the test bodies need no branches.
class DialectEngineTest : public ::testing::TestWithParam<Dialect> {
protected:
    void SetUp() override {
        if (GetParam() == Dialect::MySQL) {
            TL_SKIP_WITHOUT_MYSQL();
            auto made = testing::MySQLTestDatabase::Create();
            ASSERT_TRUE(made) << made.error().Text();
            mysql_ = std::move(*made);
            auto db = DB::OpenMySQL(mysql_->options());
            ASSERT_TRUE(db) << db.error().Text();
            db_ = *db;
            ASSERT_TRUE(db_->Exec("CREATE TABLE samples (id bigint PRIMARY KEY, name varchar(64) NOT NULL, "
                                  "at datetime(3) NULL) ENGINE=InnoDB"));
        } else {
            platform::sql::SQLiteOptions o;
            o.target = (dir_.path() / "dialect.db").string();
            auto db = DB::OpenSQLite(o);
            ASSERT_TRUE(db) << db.error().Text();
            db_ = *db;
            ASSERT_TRUE(db_->Exec("CREATE TABLE samples (id integer PRIMARY KEY, name text NOT NULL, at datetime)"));
        }
        // The tests build their SQL from the parameter, so a handle of another dialect would
        // receive text meant for the wrong engine.
        ASSERT_EQ(db_->dialect(), GetParam());
        ASSERT_EQ(DialectOf(db_.get()), GetParam());
    }

    // A failed ASSERT in here leaves this helper but not the calling test, which runs on with the
    // row missing.
    void Insert(int64_t id, std::string name, platform::sql::Value at = {}) {
        ASSERT_TRUE(db_->Exec("INSERT INTO samples (id, name, at) VALUES (?, ?, ?)", {id, std::move(name), at}));
    }

    Dialect d() const { return GetParam(); }

    // Members are destroyed from the bottom up, so the fixture lets go of db_ before the objects
    // that provide its storage.
    testing::TempDir dir_;
    std::unique_ptr<testing::MySQLTestDatabase> mysql_;
    std::shared_ptr<DB> db_;
};

TEST_P(DialectEngineTest, LocalDayDateTimeAndMonthOfStoredTimes) {
    // Local midnight and the first minutes of a month are the cases a UTC
    // reading would put into the previous day and month.
    Insert(1, "midnight", Local(2024y / 3 / 1));
    Insert(2, "half past", Local(2024y / 3 / 1, 0h, 30min, 15s));
    // This is 15:59:59 UTC on the same day. Adding the offset twice would push it into January.
    Insert(3, "year end", Local(2024y / 12 / 31, 23h, 59min, 59s));
    auto rows = db_->Query("SELECT " + DayExpr(d(), "at") + ", " + DateTimeExpr(d(), "at") + ", " +
                           MonthExpr(d(), "at") + " FROM samples ORDER BY id");
    ASSERT_TRUE(rows) << rows.error().Text();
    // Fatal, because the loop below indexes three rows; ORDER BY id pairs them with `want`.
    ASSERT_EQ(rows->rows.size(), 3u);
    const std::tuple<const char*, const char*, int64_t> want[] = {
        {"2024-03-01", "2024-03-01 00:00:00", 3},
        {"2024-03-01", "2024-03-01 00:30:15", 3},
        {"2024-12-31", "2024-12-31 23:59:59", 12},
    };
    for (size_t i = 0; i < 3; ++i) {
        const auto& r = rows->rows[i];
        EXPECT_EQ(r.Get<std::string>(0), std::get<0>(want[i]));
        EXPECT_EQ(r.Get<std::string>(1), std::get<1>(want[i]));
        EXPECT_EQ(r.Get<int64_t>(2), std::get<2>(want[i]));
    }

    // The birthday-month filter finds the member born on the first.
    auto march = db_->Query("SELECT id FROM samples WHERE " + MonthExpr(d(), "at") + " = ? ORDER BY id", {3});
    ASSERT_TRUE(march) << march.error().Text();
    // Both March rows fall on 29 February in UTC, so a filter that ignored the zone would find
    // neither.
    ASSERT_EQ(march->rows.size(), 2u);
    EXPECT_EQ(march->rows[0].Get<int64_t>(0), 1);
}

TEST_P(DialectEngineTest, IntegerDivisionDropsTheFractionTowardZero) {
    // Each case is amount, share and the quotient of their product by 10000. For -1 * 9999,
    // rounding down would give -1 instead of 0; for 25000 * 1, the 2.5 must become 2 and not 3.
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {
        {12345, 3333, 4114},    // 4114.3885
        {-12345, 3333, -4114},  // -4114.3885: toward zero, not down
        {-1, 9999, 0},
        {-10000, 1, -1},
        {25000, 1, 2},
    };
    for (const auto& [amount, share, quotient] : cases) {
        // The operands are bound as integers, which matters on SQLite: its `/` drops the fraction
        // just for integer operands.
        auto row = db_->QueryRow("SELECT " + IntDivExpr(d(), "? * ?", 10000), {amount, share});
        ASSERT_TRUE(row) << row.error().Text();
        ASSERT_TRUE(*row);
        EXPECT_EQ((*row)->Get<int64_t>(0), quotient) << amount << " * " << share;
    }
}

TEST_P(DialectEngineTest, EscapedLikePatternsMatchLiterally) {
    // Near misses for each wildcard: an unescaped `_` would let "50%_off" match "50%Xoff", and
    // with `%` unescaped too, "50xxoff" would match.
    const char* names[] = {"50%_off", "50%_offer", "50xxoff", "50%Xoff", "50_%off", "a\\b", "ab", "a\\\\b"};
    int64_t id = 0;
    for (const char* n : names) Insert(++id, n);
    // Returns the matching names in the order of the array, since ids are handed out in that
    // order. A failed query is reported and gives an empty list.
    auto match = [&](const std::string& pattern) {
        std::vector<std::string> out;
        auto rows = db_->Query("SELECT name FROM samples WHERE name LIKE ?" + LikeEscapeClause(d()) + " ORDER BY id",
                               {pattern});
        EXPECT_TRUE(rows) << rows.error().Text();
        if (rows) {
            for (const auto& r : rows->rows) out.push_back(r.Get<std::string>(0));
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(match(LikeEscape("50%_off") + "%"), (V{"50%_off", "50%_offer"}));
    EXPECT_EQ(match(LikeEscape("50%_off")), (V{"50%_off"}));
    // The outer % signs stay wildcards while the inner pair is literal, so "50%_off", with the two
    // characters swapped, must not match.
    EXPECT_EQ(match("%" + LikeEscape("_%") + "%"), (V{"50_%off"}));
    EXPECT_EQ(match("%" + LikeEscape("\\") + "%"), (V{"a\\b", "a\\\\b"}));
    // The text holds two backslashes and its pattern four. The name with a single backslash must
    // stay out.
    EXPECT_EQ(match(LikeEscape("a\\\\b")), (V{"a\\\\b"}));
}

// The generator puts the engine's name into the test name in place of an index.
INSTANTIATE_TEST_SUITE_P(Engines, DialectEngineTest, ::testing::Values(Dialect::SQLite, Dialect::MySQL),
                         [](const auto& info) { return info.param == Dialect::MySQL ? "MySQL" : "SQLite"; });

}  // namespace
}  // namespace tellam::repository

