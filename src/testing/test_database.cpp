#include "testing/test_database.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "platform/sql/dsn.h"

namespace tellam::testing {

std::string_view EngineName(Engine e) { return e == Engine::MySQL ? "MySQL" : "SQLite"; }

TestDatabase::TestDatabase(TestDatabase&&) noexcept = default;
TestDatabase& TestDatabase::operator=(TestDatabase&&) noexcept = default;

TestDatabase::~TestDatabase() {
    if (db) db->Close();
    if (server_) {
        (void)server_->Exec("DROP DATABASE IF EXISTS `" + mysql.database + "`");
        server_->Close();
    }
}

TestDatabase OpenTestDatabase(Engine engine) {
    TestDatabase t;
    t.engine = engine;
    if (engine == Engine::SQLite) {
        t.dir_ = std::make_unique<TempDir>();
        t.sqlite_file = t.dir_->path() / "test.db";
        platform::sql::SQLiteOptions o;
        o.target = t.sqlite_file.string();
        auto db = platform::sql::DB::OpenSQLite(o);
        if (!db) {
            ADD_FAILURE() << "open SQLite: " << db.error().Text();
            return t;
        }
        t.db = *db;
        return t;
    }

    const char* dsn = std::getenv("TELLAM_TEST_MYSQL_DSN");
    if (dsn == nullptr || *dsn == '\0') {
        t.skip_reason = "TELLAM_TEST_MYSQL_DSN is not set: MySQL tests run under scripts/with-mariadb (make test)";
        return t;
    }
    auto options = platform::sql::ParseMySQLDSN(dsn);
    if (!options) {
        ADD_FAILURE() << "TELLAM_TEST_MYSQL_DSN: " << options.error().Text();
        return t;
    }
    options->limits.max_open = 8;
    auto server = platform::sql::DB::OpenMySQL(*options);
    if (!server) {
        ADD_FAILURE() << "connect to the test server: " << server.error().Text();
        return t;
    }
    static std::atomic<int> counter{0};
    std::random_device rd;
    std::string name = "tellam_t" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                       std::to_string(rd() % 100000);
    if (auto st = (*server)->Exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"); !st) {
        ADD_FAILURE() << "create the test database: " << st.error().Text();
        (*server)->Close();
        return t;
    }
    t.server_ = *server;
    t.mysql = *options;
    t.mysql.database = name;
    auto db = platform::sql::DB::OpenMySQL(t.mysql);
    if (!db) {
        ADD_FAILURE() << "open the test database: " << db.error().Text();
        return t;
    }
    t.db = *db;
    return t;
}

}  // namespace tellam::testing
