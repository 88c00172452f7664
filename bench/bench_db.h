#pragma once

// What the database benchmarks share: a stop on the first failed step, and
// a database of each engine the benchmarks compare.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/error.h"
#include "platform/sql/db.h"
#include "testing/mysql_test_db.h"

namespace tellam::bench {

// A benchmark has nothing sensible to measure after a failed set-up step.
inline void Check(const Status& s, const char* who) {
    if (!s) {
        std::fprintf(stderr, "%s: %s\n", who, s.error().Text().c_str());
        std::exit(1);
    }
}

inline constexpr const char* kBenchKey = "bEnChKeY-bEnChKeY_bEnChKeY-bEnChKeY_bEnChKe";

// One database of `kind`: "mysql" (a private database on the test server,
// scripts/with-mariadb), "encrypted" (SQLite keyed like the data file) or
// "plain" (SQLite without a key), the SQLite files under `dir`. The pool may
// open four connections, as a shop's program does.
struct BenchDB {
    std::shared_ptr<platform::sql::DB> db;
    std::unique_ptr<testing::MySQLTestDatabase> mysql;  // keeps the MySQL database while it is used
};

inline BenchDB OpenBenchDB(const std::string& kind, const std::filesystem::path& dir, const char* who) {
    BenchDB out;
    platform::sql::PoolLimits limits;
    limits.max_open = 4;
    if (kind == "mysql") {
        auto made = testing::MySQLTestDatabase::Create();
        if (!made) Check(Fail(made.error()), who);
        out.mysql = std::move(*made);
        platform::sql::MySQLOptions o = out.mysql->options();
        o.limits = limits;
        auto db = platform::sql::DB::OpenMySQL(o);
        if (!db) Check(Fail(db.error()), who);
        out.db = std::move(*db);
    } else {
        platform::sql::SQLiteOptions o;
        o.target = kind == "plain" ? (dir / "plain.db").string()
                                   : "file:" + (dir / (kind + ".db")).string() + "?cipher=sqlcipher&key=" + kBenchKey;
        o.limits = limits;
        auto db = platform::sql::DB::OpenSQLite(o);
        if (!db) Check(Fail(db.error()), who);
        out.db = std::move(*db);
    }
    return out;
}

}  // namespace tellam::bench
