#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "platform/sql/db.h"

namespace tellam::infra::database {

// "sqlite" or "mysql" as `database.use` selects (empty means SQLite).
[[nodiscard]] Result<std::string> DriverOf(const config::Config& cfg);

// Opens the one database of the program: the encrypted SQLite data file, or
// the MySQL server of the configuration, checked with a ping.
[[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> New(const std::shared_ptr<config::Config>& cfg,
                                                             const std::shared_ptr<logger::Logger>& log);

// Gives SQLite's query planner statistics where they are missing or a
// table's size changed enough to matter (the engine's own rule, over every
// table, each index sampled rather than read whole), as the engine advises
// after a schema change and before closing. Without them it takes
// `deleted_at = 0` for a rare condition and passes covering indexes by. A
// failure is logged: the plans only get worse. Nothing on MySQL, whose
// engine keeps its statistics itself.
void Optimize(platform::sql::DB& db, const logger::Logger& log);
// Begins, on a thread of its own, the slow part of opening the database
// that New does next: on SQLite the derivation of the data file's page key.
void PrepareAhead(const config::Config& cfg);
// Waits for what PrepareAhead began and New did not take, at exit.
void FinishAhead();

// Closes the database at exit, once nothing writes any more. On SQLite the
// write-ahead log is first copied back into the data file and emptied, so
// that "data.db" alone holds every row (a copy of that one file is a whole
// copy of the shop's data); a checkpoint that cannot complete is logged.
// Connections still in use close when they are given back.
void Close(platform::sql::DB& db, const logger::Logger& log);

// The MySQL data source: `database.dsn` completed, or one built from the
// `database.mysql.*` keys. It holds the password: never log or show it.
[[nodiscard]] Result<std::string> MySQLDSN(const config::Config& cfg);

// Whether `db` speaks the MySQL dialect.
bool IsMySQL(const platform::sql::Executor& db);

// Steps of the above, open for tests.

// The connection pool limits of `database.mysql.*` with their defaults; an
// open limit of 1 is raised to 2 (the migration holds one connection).
struct PoolSettings {
    int maxOpen = 0;
    int maxIdle = 0;
    std::chrono::milliseconds maxLifetime{0};
    std::chrono::milliseconds maxIdleTime{0};
};
PoolSettings ReadPoolSettings(const config::Config& cfg, const logger::Logger& log);

[[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> openMySQL(const config::Config& cfg,
                                                                   const std::shared_ptr<logger::Logger>& log);
[[nodiscard]] Result<std::string> normalizeMySQLDSN(const config::Config& cfg, std::string_view dsn);
// The zone name of `database.mysql.timezone` ("Local" when empty or "local").
[[nodiscard]] Result<std::string> configuredLocation(const config::Config& cfg);
// Whether the query part of a data source names the parameter `name`.
bool dsnParamPresent(std::string_view dsn, std::string_view name);
// The TLS name of `database.mysql.tls` ("" for none); "custom" registers the
// CA file of `database.mysql.tlsCA` under "tellam-custom".
[[nodiscard]] Result<std::string> tlsConfigName(const config::Config& cfg, const std::string& host);

}  // namespace tellam::infra::database
