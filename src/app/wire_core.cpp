/*
 * Builds the shared core objects on demand and keeps them, so that the areas above work with the
 * same configuration, logger, database, validator, session manager and window sizes. Each getter
 * passes a build step to its Lazy field, and that step calls the getters it depends on: the
 * database asks for the logger, which asks for the configuration. An error in one of them ends the
 * build and goes back to the caller. Opening, migrating and closing the database share db_, and
 * closing looks only at what was already built.
 */
#include "app/wire_core.h"

#include "host/windowsize/window_size_manager.h"
#include "infra/database/database.h"
#include "infra/datafolder/tidy.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "infra/sysinfo/paths.h"
#include "infra/validator/validator.h"
#include "model/migrate.h"
#include "platform/sql/db.h"

namespace tellam::app {

Result<std::shared_ptr<infra::config::Config>> CoreArea::Config() {
    return config_.Get(c_.TraceLog(), "config", [] { return Named("config.New", infra::config::New()); });
}

Result<std::shared_ptr<infra::logger::Logger>> CoreArea::Logger() {
    return log_.Get(c_.TraceLog(), "logger", [this]() -> Result<std::shared_ptr<infra::logger::Logger>> {
        // Config() must never ask for the logger in its own build step, or the two would wait for
        // each other.
        auto cfg = TL_TRY(Config());
        auto log = TL_TRY(Named("logger.New", infra::logger::New(*cfg)));
        // As soon as there is a log to say what was changed, before the
        // database or anything else of this run works in the folder.
        if (!infra::sysinfo::ConfigDir().empty()) infra::datafolder::Tidy(infra::sysinfo::DataDir(), *log);
        return log;
    });
}

Result<std::shared_ptr<platform::sql::DB>> CoreArea::Database() {
    return db_.Get(c_.TraceLog(), "database", [this]() -> Result<std::shared_ptr<platform::sql::DB>> {
        auto cfg = TL_TRY(Config());
        auto log = TL_TRY(Logger());
        return Named("database.New", infra::database::New(cfg, log));
    });
}

Status CoreArea::PrepareDatabase() {
    // With the database already built there is nothing to prepare. Only the configuration is built
    // here, so a failure to read it is the one error that comes back.
    if (!db_.Value()) infra::database::PrepareAhead(*TL_TRY(Config()));
    return Ok();
}

Result<std::shared_ptr<const infra::validator::Validator>> CoreArea::Validator() {
    return validator_.Get(c_.TraceLog(), "validator",
                          [] { return Named("validator.New", infra::validator::New()); });
}

Result<std::shared_ptr<infra::session::SessionManager>> CoreArea::Session() {
    return session_.Get(c_.TraceLog(), "session",
                        [this]() -> Result<std::shared_ptr<infra::session::SessionManager>> {
                            return infra::session::NewManager(TL_TRY(Logger()));
                        });
}

Result<std::shared_ptr<host::windowsize::WindowSizeManager>> CoreArea::WindowSizes() {
    return sizes_.Get(c_.TraceLog(), "windowsize",
                      [this]() -> Result<std::shared_ptr<host::windowsize::WindowSizeManager>> {
                          return host::windowsize::NewManager(TL_TRY(Logger()));
                      });
}

Status CoreArea::MigrateDatabase() {
    // Adds the start-up wording around the error; a caller of MigrateSchema() gets the bare error.
    if (auto st = MigrateSchema(); !st) return Fail(Error::Wrap("数据库迁移失败", st.error()));
    return Ok();
}

Status CoreArea::MigrateSchema() {
    auto db = TL_TRY(Database());
    auto log = TL_TRY(Logger());
    TL_CHECK(model::Migrate(db, log, c_.Clock()));
    // Reached only after a successful migration, so the statistics describe the new schema.
    infra::database::Optimize(*db, *log);
    return Ok();
}

void CoreArea::CloseDatabase() {
    // Runs before the null check because PrepareDatabase() may have begun work for a database that
    // nobody then opened.
    infra::database::FinishAhead();
    const auto& db = db_.Value();
    if (!db) return;
    const auto& log = log_.Value();
    // Value() builds nothing, so exit never creates a logger; without one a discarding logger
    // lives just for this call.
    infra::database::Close(*db, log ? *log : *infra::logger::NewDiscard());
    c_.TraceLog().Add("stop database");
}

}  // namespace tellam::app
