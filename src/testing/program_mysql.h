#pragma once

// A database of its own on the MySQL test server for the real program:
// while the object lives, a program started by the test is pointed at it
// through its environment overrides, as a shop's second machine would be
// through its configuration.

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"
#include "testing/mysql_test_db.h"
#include "testing/temp_dir.h"

namespace tellam::testing {

class ProgramMySQL {
public:
    [[nodiscard]] static Result<std::unique_ptr<ProgramMySQL>> Create() {
        auto db = TL_TRY(MySQLTestDatabase::Create());
        auto out = std::unique_ptr<ProgramMySQL>(new ProgramMySQL(std::move(db)));
        const auto& o = out->db_->options();
        for (auto [name, value] : {std::pair<std::string, std::string>{"TELLAM_DATABASE_USE", "mysql"},
                                   {"TELLAM_DATABASE_MYSQL_HOST", o.host},
                                   {"TELLAM_DATABASE_MYSQL_PORT", std::to_string(o.port)},
                                   {"TELLAM_DATABASE_MYSQL_USER", o.user},
                                   {"TELLAM_DATABASE_MYSQL_PASSWORD", o.password},
                                   {"TELLAM_DATABASE_MYSQL_NAME", o.database},
                                   {"TELLAM_DATABASE_MYSQL_TLS", "skip-verify"}}) {
            out->env_.emplace_back(name, value);
        }
        return out;
    }

private:
    explicit ProgramMySQL(std::unique_ptr<MySQLTestDatabase> db) : db_(std::move(db)) {}

    std::unique_ptr<MySQLTestDatabase> db_;
    std::list<ScopedEnv> env_;
};

}  // namespace tellam::testing
