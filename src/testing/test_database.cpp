/*
 * Opens a database for one test and hands it back together with the folder or MySQL database it
 * lives in. Every early return leaves `db` null, so callers look at `skipReason` and `db` first.
 */
#include "testing/test_database.h"

#include <gtest/gtest.h>

namespace tellam::testing {

std::string_view EngineName(Engine e) { return e == Engine::MySQL ? "MySQL" : "SQLite"; }

TestDatabase OpenTestDatabase(Engine engine) {
    TestDatabase t;
    // Placeholder error; the branch taken either overwrites it or returns.
    Result<std::shared_ptr<platform::sql::DB>> db = Fail("");
    if (engine == Engine::SQLite) {
        t.dir = std::make_unique<TempDir>();
        platform::sql::SQLiteOptions o;
        o.target = (t.dir->path() / "test.db").string();
        db = platform::sql::DB::OpenSQLite(o);
    } else {
        // A missing server is a reason to skip, not a test failure.
        if (!MySQLTestDSN()) {
            t.skipReason = kNoMySQL;
            return t;
        }
        auto made = MySQLTestDatabase::Create();
        if (!made) {
            ADD_FAILURE() << "create a MySQL test database: " << made.error().Text();
            return t;
        }
        t.mysql = std::move(*made);
        db = platform::sql::DB::OpenMySQL(t.mysql->options());
    }
    if (!db) {
        ADD_FAILURE() << "open the " << EngineName(engine) << " test database: " << db.error().Text();
        return t;
    }
    t.db = *db;
    return t;
}

}  // namespace tellam::testing
