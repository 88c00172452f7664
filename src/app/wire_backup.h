#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"
#include "service/database/restore_clear_list.h"

namespace tellam::controller {
class DatabaseController;
}
namespace tellam::infra::autobackup {
class Manager;
}
namespace tellam::infra::backup {
class Manager;
}
namespace tellam::service {
class DatabaseService;
class RestoreClearList;
}

namespace tellam::app {

// Backups: the copy routine, the automatic backups with their task, and
// the bound service "Database" of the settings tab.
class BackupArea final : public AreaBase {
public:
    explicit BackupArea(Container& c)
        : c_(c), clearOnRestore_(std::make_shared<service::RestoreClearList>()) {}

    [[nodiscard]] Result<std::shared_ptr<infra::backup::Manager>> Backups();
    [[nodiscard]] Result<std::shared_ptr<infra::autobackup::Manager>> Automatic();
    [[nodiscard]] Result<std::shared_ptr<service::DatabaseService>> Database();
    [[nodiscard]] Result<std::shared_ptr<controller::DatabaseController>> Controller();

    // The stores a restore clears besides the desktop login; areas that keep
    // logins or answers for the replaced data register their Clear here.
    const std::shared_ptr<service::RestoreClearList>& ClearOnRestore() const { return clearOnRestore_; }

    // The pre-install backup the updater runs before a restart.
    [[nodiscard]] Result<std::function<Status(std::stop_token)>> PreInstallBackup();

    // Start-up call "autobackup.Bind": the task in SQLite mode, stopped at exit.
    [[nodiscard]] Status Bind();

    // Bound service "Database".
    controller::ServiceProvider DatabaseProvider();

private:
    Container& c_;
    Lazy<infra::backup::Manager> backups_;
    Lazy<infra::autobackup::Manager> automatic_;
    Lazy<service::DatabaseService> database_;
    Lazy<controller::DatabaseController> controller_;
    std::shared_ptr<service::RestoreClearList> clearOnRestore_;
};

}  // namespace tellam::app
