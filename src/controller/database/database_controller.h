#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "controller/database/database_records.h"
#include "controller/database/restore_clear_list.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "infra/autobackup/autobackup_manager.h"
#include "infra/backup/backup_manager.h"
#include "infra/config/config.h"
#include "infra/session/session_manager.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

inline const Error ErrRestoreSuperOnly = Error::New("仅系统管理员可执行数据恢复");
inline const Error ErrCloudDatabase =
    Error::New("当前使用云数据库，本地备份/恢复不可用，请使用云数据库自带的备份功能");

// The bound service "Database" of the settings tab "数据库": the manual
// backup into a file of the operator's choice, the restore from one, and the
// folder of the automatic backups. The tab is shown to account 1 only; its
// writes are checked here all the same.
class DatabaseController {
public:
    struct Deps {
        std::shared_ptr<Guard> guard;
        std::shared_ptr<infra::session::SessionManager> session;
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<const infra::validator::Validator> validator;
        std::shared_ptr<infra::backup::Manager> backups;
        std::shared_ptr<infra::autobackup::Manager> automatic;
        std::shared_ptr<FileDialogs> dialogs;
        // Whether the window shell's application exists.
        std::function<bool()> appReady;
        // Brings the restored data's schema up to this program's at once.
        std::function<Status()> migrate;
        std::shared_ptr<RestoreClearList> clearOnRestore;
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
    [[nodiscard]] Status ensureLocalBackup() const;
    [[nodiscard]] Status ensureApp() const;
    AutoBackupSettings settings() const;

    Deps d_;
};

platform::shell::BoundService BindDatabase(std::shared_ptr<DatabaseController> c);

}  // namespace tellam::controller
