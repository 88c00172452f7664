#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "infra/config/config.h"

namespace tellam::host::windowsize {
class WindowSizeManager;
}
namespace tellam::infra::config {
class Config;
}
namespace tellam::infra::logger {
class Logger;
}
namespace tellam::infra::session {
class SessionManager;
}
namespace tellam::infra::validator {
class Validator;
}
namespace tellam::platform::sql {
class DB;
}

namespace tellam::app {

// The application core every area builds on: configuration, logger,
// database, validator, login session and the remembered window sizes.
class CoreArea final : public AreaBase {
public:
    explicit CoreArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<infra::config::Config>> Config();
    [[nodiscard]] Result<std::shared_ptr<infra::logger::Logger>> Logger();
    [[nodiscard]] Result<std::shared_ptr<platform::sql::DB>> Database();
    // Begins the slow part of opening the database in the background, for
    // a Database() that comes later.
    [[nodiscard]] Status PrepareDatabase();
    [[nodiscard]] Result<std::shared_ptr<const infra::validator::Validator>> Validator();
    [[nodiscard]] Result<std::shared_ptr<infra::session::SessionManager>> Session();
    [[nodiscard]] Result<std::shared_ptr<host::windowsize::WindowSizeManager>> WindowSizes();

    // The logger when something has made it; null otherwise.
    const std::shared_ptr<infra::logger::Logger>& BuiltLogger() const { return log_.Value(); }

    // Start-up call "database.Migrate".
    [[nodiscard]] Status MigrateDatabase();
    // The schema brought up to date and the planner's statistics after it,
    // at start and after a restored backup.
    [[nodiscard]] Status MigrateSchema();
    // The last step at exit: closes the database, if one was opened.
    void CloseDatabase();

private:
    Container& c_;
    Lazy<infra::config::Config> config_;
    Lazy<infra::logger::Logger> log_;
    Lazy<platform::sql::DB> db_;
    Lazy<const infra::validator::Validator> validator_;
    Lazy<infra::session::SessionManager> session_;
    Lazy<host::windowsize::WindowSizeManager> sizes_;
};

}  // namespace tellam::app
