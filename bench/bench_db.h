#pragma once

// What the database benchmarks share: a stop on the first failed step, and
// a database of each engine the benchmarks compare.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "model/record_store.h"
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
// "plain" (SQLite without a key), the SQLite files under `dir`. The pool
// keeps four connections open, as a shop's program does: one closed when it
// falls idle would be opened again by a later call, which on an encrypted
// file pays the key derivation inside the measured time.
struct BenchDB {
    std::shared_ptr<platform::sql::DB> db;
    std::unique_ptr<testing::MySQLTestDatabase> mysql;  // keeps the MySQL database while it is used
};

// The engines a benchmark compares: `files`, and MariaDB when a test server
// is set (else `who` says it is skipped).
inline std::vector<std::string> BenchEngines(const char* who, std::vector<std::string> files = {"encrypted"}) {
    if (testing::MySQLTestDSN()) {
        files.push_back("mysql");
    } else {
        std::printf("%s: MariaDB skipped (TELLAM_TEST_MYSQL_DSN is not set)\n", who);
    }
    return files;
}

inline BenchDB OpenBenchDB(const std::string& kind, const std::filesystem::path& dir, const char* who) {
    BenchDB out;
    platform::sql::PoolLimits limits;
    limits.maxOpen = 4;
    limits.maxIdle = 4;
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
        o.limits.openAhead = true;
        auto db = platform::sql::DB::OpenSQLite(o);
        if (!db) Check(Fail(db.error()), who);
        out.db = std::move(*db);
    }
    return out;
}

// Inserts `rows` in statements of `batch` rows each, the statement built
// from the record's layout as a single insert would be.
template <model::Record R>
Status InsertBatched(platform::sql::Tx& tx, const std::vector<R>& rows, size_t batch) {
    for (size_t first = 0; first < rows.size(); first += batch) {
        const size_t end = std::min(rows.size(), first + batch);
        auto [sql, args] = model::detail::InsertStatement(rows[first]);
        const std::string marks = sql.substr(sql.rfind(" VALUES ") + 8);
        for (size_t i = first + 1; i < end; ++i) {
            auto [_, more] = model::detail::InsertStatement(rows[i]);
            sql += ", " + marks;
            args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
        TL_CHECK(tx.Exec(sql, args));
    }
    return Ok();
}

// The sample at rank `p` (0 to 1) of `v`, nearest rank.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// The p50 and p99 in milliseconds of each named series under `title`; the
// series on encrypted SQLite (named ".../encrypted") are held against the
// goal for their p99.
inline void PrintPercentiles(const char* title, const std::vector<std::string>& names,
                             const std::map<std::string, std::vector<double>>& samples, double goalP99Ms) {
    std::printf("\n%-44s %9s %9s   goal p99 <= %.0f ms (encrypted SQLite)\n", title, "p50 ms", "p99 ms", goalP99Ms);
    for (const auto& name : names) {
        auto it = samples.find(name);
        if (it == samples.end() || it->second.empty()) continue;
        const double p99 = Percentile(it->second, 0.99);
        std::string verdict;
        if (name.ends_with("/encrypted")) {
            verdict = p99 <= goalP99Ms ? "meets" : fmt::format("misses by {:.2f} ms", p99 - goalP99Ms);
        }
        std::printf("%-44s %9.2f %9.2f   %s\n", name.c_str(), Percentile(it->second, 0.50), p99, verdict.c_str());
    }
}

}  // namespace tellam::bench
