#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "controller/database/database_records.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/database/database_service.h"

namespace tellam::controller {

inline const Error ErrRestoreSuperOnly = Error::New("仅系统管理员可执行数据恢复");
using service::ErrCloudDatabase;

// The bound service "Database" of the settings tab "数据库": the manual
// backup into a file of the operator's choice, the restore from one, and the
// folder of the automatic backups. The tab is shown to account 1 only; its
// writes are checked here all the same.
class DatabaseController {
public:
    struct Deps {
        std::shared_ptr<const service::DatabaseService> database;
        std::shared_ptr<Guard> guard;
        std::shared_ptr<const infra::validator::Validator> validator;
        std::shared_ptr<FileDialogs> dialogs;
        // Whether the window shell's application exists.
        std::function<bool()> appReady;
        const base::Clock* clock = nullptr;  // the program's clock; required, must outlive the controller
    };

    explicit DatabaseController(Deps deps);

    [[nodiscard]] Result<DatabaseInfo> GetInfo() const;
    [[nodiscard]] Result<std::optional<DatabaseBackupResult>> Backup(std::stop_token stop) const;
    [[nodiscard]] Result<std::optional<DatabaseRestoreResult>> Restore(std::stop_token stop) const;
    [[nodiscard]] Result<AutoBackupSettings> GetAutoBackupSettings() const;
    [[nodiscard]] Result<AutoBackupSettings> SaveAutoBackupSettings(std::stop_token stop,
                                                                    AutoBackupSaveRequest req) const;
    [[nodiscard]] Result<std::optional<std::string>> SelectAutoBackupDir(std::stop_token stop) const;

private:
    [[nodiscard]] Status ensureManager() const;
    [[nodiscard]] Status ensureSuper() const;
    [[nodiscard]] Status ensureApp() const;

    Deps d_;
};

platform::shell::BoundService BindDatabase(std::shared_ptr<DatabaseController> c);

}  // namespace tellam::controller
