#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sql/db.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace tellam::testing {

enum class Engine { SQLite, MySQL };
std::string_view EngineName(Engine e);

// A fresh, empty database for one test on either engine: a plain SQLite file
// in a temporary folder, or a database of its own on the MySQL test server.
// Without a test server a MySQL database has `skipReason` set and no `db`.
struct TestDatabase {
    std::shared_ptr<platform::sql::DB> db;
    std::string skipReason;
    std::unique_ptr<TempDir> dir;              // SQLite
    std::unique_ptr<MySQLTestDatabase> mysql;  // MySQL

    TestDatabase() = default;
    TestDatabase(TestDatabase&&) = default;
    TestDatabase& operator=(TestDatabase&&) = default;
    ~TestDatabase() {
        if (db) db->Close();
    }
};

// Fails the calling test (ADD_FAILURE) when the database cannot be made.
TestDatabase OpenTestDatabase(Engine engine);

}  // namespace tellam::testing
