#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/error.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// The data source of the MySQL test server that scripts/with-mariadb starts
// (TELLAM_TEST_MYSQL_DSN), or nullopt when there is none.
std::optional<std::string> MySQLTestDSN();

// The certificate authority of the test server's TLS certificate, which is
// made for the name "localhost" (TELLAM_TEST_MYSQL_CA), or nullopt.
std::optional<std::string> MySQLTestCA();

inline constexpr const char* kNoMySQL =
    "MySQL tests skipped: TELLAM_TEST_MYSQL_DSN is not set (run the tests through scripts/with-mariadb or make test)";

// A database of its own on the test server for one test, so that tests in
// parallel processes never meet; dropped again when the object goes away.
class MySQLTestDatabase {
public:
    [[nodiscard]] static Result<std::unique_ptr<MySQLTestDatabase>> Create();
    ~MySQLTestDatabase();
    MySQLTestDatabase(const MySQLTestDatabase&) = delete;
    MySQLTestDatabase& operator=(const MySQLTestDatabase&) = delete;

    // Options and data source text that point at the fresh database.
    const platform::sql::MySQLOptions& options() const { return options_; }
    std::string dsn() const;
    const std::string& name() const { return options_.database; }

private:
    MySQLTestDatabase(std::shared_ptr<platform::sql::DB> admin, platform::sql::MySQLOptions options)
        : admin_(std::move(admin)), options_(std::move(options)) {}

    std::shared_ptr<platform::sql::DB> admin_;
    platform::sql::MySQLOptions options_;
};

}  // namespace tellam::testing

// In a test body or fixture SetUp: skip with a clear message when there is
// no MySQL test server.
#define TL_SKIP_WITHOUT_MYSQL()                                         \
    do {                                                                \
        if (!::tellam::testing::MySQLTestDSN()) GTEST_SKIP() << ::tellam::testing::kNoMySQL; \
    } while (0)
