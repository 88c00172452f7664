#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sql/db.h"
#include "testing/temp_dir.h"

namespace tellam::testing {

enum class Engine { SQLite, MySQL };
std::string_view EngineName(Engine e);

// A fresh, empty database for one test: a plain SQLite file in a temporary
// folder, or a new database on the MySQL server that TELLAM_TEST_MYSQL_DSN
// names (dropped again when the object goes away). Without that variable a
// MySQL database has `skip_reason` set and no `db`.
struct TestDatabase {
    TestDatabase() = default;
    TestDatabase(TestDatabase&&) noexcept;
    TestDatabase& operator=(TestDatabase&&) noexcept;
    ~TestDatabase();

    std::shared_ptr<platform::sql::DB> db;
    std::string skip_reason;
    Engine engine = Engine::SQLite;
    std::filesystem::path sqlite_file;      // SQLite
    platform::sql::MySQLOptions mysql;      // MySQL: the options `db` was opened with

private:
    friend TestDatabase OpenTestDatabase(Engine engine);
    std::unique_ptr<TempDir> dir_;
    std::shared_ptr<platform::sql::DB> server_;  // MySQL: a pool without the test database, to drop it
};

// Fails the calling test (ADD_FAILURE) when the database cannot be made.
TestDatabase OpenTestDatabase(Engine engine);

}  // namespace tellam::testing
