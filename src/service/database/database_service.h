#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "base/error.h"
#include "infra/autobackup/autobackup_manager.h"
#include "infra/backup/backup_manager.h"
#include "infra/config/config.h"
#include "infra/session/session_manager.h"
#include "service/database/database_records.h"
#include "service/database/restore_clear_list.h"

namespace tellam::service {

inline const Error ErrCloudDatabase =
    Error::New("当前使用云数据库，本地备份/恢复不可用，请使用云数据库自带的备份功能");

// The data file's manual backup and restore and the folder of the automatic
// backups, as the settings tab "数据库" reads and changes them. The files
// come chosen: the dialogs are the caller's.
class DatabaseService {
public:
    struct Deps {
        std::shared_ptr<infra::session::SessionManager> session;
        std::shared_ptr<infra::config::Config> config;
        std::shared_ptr<infra::backup::Manager> backups;
        std::shared_ptr<infra::autobackup::Manager> automatic;
        // Brings the restored data's schema up to this program's at once.
        std::function<Status()> migrate;
        std::shared_ptr<RestoreClearList> clearOnRestore;
    };

    explicit DatabaseService(Deps deps);

    [[nodiscard]] Result<DatabaseInfo> Info() const;
    // Fails with ErrCloudDatabase unless the data is a local file.
    [[nodiscard]] Status LocalBackupOnly() const;

    [[nodiscard]] Result<DatabaseBackupResult> BackUpTo(std::stop_token stop,
                                                        const std::filesystem::path& path) const;
    // Replaces the data with the backup at `path`. The replaced data is
    // copied aside first; every login and every answer kept for it ends,
    // the desktop's last, also when a step after the copy failed.
    [[nodiscard]] Result<DatabaseRestoreResult> RestoreFrom(std::stop_token stop,
                                                            const std::filesystem::path& path) const;

    AutoBackupSettings AutoBackup() const;
    // Moves the backups into the new folder (empty: the default one), stores
    // it and brings the automatic backups to it.
    [[nodiscard]] Result<AutoBackupSettings> SaveAutoBackup(const AutoBackupSaveRequest& req) const;
    std::filesystem::path AutoBackupDir() const;
    [[nodiscard]] Status ValidateAutoBackupDir(const std::string& dir) const;

private:
    Deps d_;
};

std::shared_ptr<DatabaseService> NewDatabaseService(DatabaseService::Deps deps);

}  // namespace tellam::service
