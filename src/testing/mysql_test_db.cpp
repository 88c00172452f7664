/*
 * Gives a test a MySQL database of its own: Create connects to the server named in the
 * environment, makes a database under a fresh name and keeps that connection for the destructor's
 * drop.
 */
#include "testing/mysql_test_db.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/sql/dsn.h"

namespace tellam::testing {

namespace {
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}
}  // namespace

std::optional<std::string> MySQLTestDSN() { return Env("TELLAM_TEST_MYSQL_DSN"); }
std::optional<std::string> MySQLTestCA() { return Env("TELLAM_TEST_MYSQL_CA"); }

Result<std::unique_ptr<MySQLTestDatabase>> MySQLTestDatabase::Create() {
    auto dsn = MySQLTestDSN();
    if (!dsn) return Fail(kNoMySQL);
    auto base = TL_TRY(platform::sql::ParseMySQLDSN(*dsn));
    // This connection pool serves only the create and the drop.
    base.limits.maxOpen = 2;
    auto admin = TL_TRY(platform::sql::DB::OpenMySQL(base));
    // The test user may create databases named tellam_*; the process id
    // keeps parallel test processes apart, the counter tests of one process.
    static std::atomic<int> counter{0};
    std::string name = fmt::format("tellam_t{}_{}_{}", ::getpid(), ++counter,
                                   std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    auto made = admin->Exec(fmt::format("CREATE DATABASE `{}` CHARACTER SET utf8mb4", name));
    if (!made) return Fail(made.error());
    // Same server and account as the admin connection, but with the new database and limits of its
    // own.
    platform::sql::MySQLOptions options = base;
    options.database = name;
    options.limits = {};
    options.limits.maxOpen = 10;
    return std::unique_ptr<MySQLTestDatabase>(new MySQLTestDatabase(std::move(admin), std::move(options)));
}

MySQLTestDatabase::~MySQLTestDatabase() {
    // Finish the test's transactions first: one that still holds a table's metadata lock makes the
    // drop wait.
    Ignore(admin_->Exec(fmt::format("DROP DATABASE IF EXISTS `{}`", options_.database)),
           "删不掉的测试库只占地方");
}

std::string MySQLTestDatabase::dsn() const {
    auto text = platform::sql::FormatMySQLDSN(options_);
    // An empty text means the options could not be formatted.
    return text ? *text : std::string();
}

}  // namespace tellam::testing
