#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/sql/db.h"
#include "tellam/seed_config.h"

namespace tellam::model {

struct MigrateOptions {
    // The password account 1 is seeded with (a build setting).
    std::string initialPassword = build::kInitialAdminPassword;
    // How long a MySQL migration waits for another machine's run to finish.
    std::chrono::seconds lockWait{30};
};

// The start-up schema step: on MySQL AutoMigrate under the advisory lock
// "tellam_migrate", held on a connection of its own; on SQLite AutoMigrate.
[[nodiscard]] Status Migrate(const std::shared_ptr<platform::sql::DB>& db,
                             const std::shared_ptr<infra::logger::Logger>& log, const base::Clock& clock,
                             const MigrateOptions& options = {});

// Creates and extends the tables of every record, then runs the data steps
// and seeds the rows the program needs. Each step tests the database before
// it changes anything, so a second run changes nothing. On SQLite the whole
// run is one transaction: it is done entirely or not at all. The rows it
// seeds or restores are stamped with `clock`'s time.
[[nodiscard]] Status AutoMigrate(platform::sql::DB& db, const std::shared_ptr<infra::logger::Logger>& log,
                                 const base::Clock& clock, const MigrateOptions& options = {});

}  // namespace tellam::model
