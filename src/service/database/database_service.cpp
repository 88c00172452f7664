/*
 * Backs up and restores the local database file and manages the folder of the automatic backups.
 * Manual copies go straight to the backup component, while a restore runs inside the automatic
 * side, which makes a safety copy first and waits meanwhile. Once a restore has replaced the data,
 * kept logins are cleared even if a later step failed. Saving the folder checks it, moves the
 * existing backups, stores the setting and then applies it, in that order.
 */
#include "service/database/database_service.h"

#include "base/assert.h"
#include "base/text.h"
#include "infra/config/keys.h"
#include "infra/database/database.h"

namespace tellam::service {

namespace fs = std::filesystem;
namespace keys = infra::config::keys;

DatabaseService::DatabaseService(Deps deps) : d_(std::move(deps)) {
    TL_ASSERT(d_.session != nullptr && d_.config != nullptr && d_.backups != nullptr &&
              d_.automatic != nullptr);
    // A list is put in when none was given, so RestoreFrom can clear it without a null check.
    if (!d_.clearOnRestore) d_.clearOnRestore = std::make_shared<RestoreClearList>();
}

Result<DatabaseInfo> DatabaseService::Info() const {
    auto driver = TL_TRY(infra::database::DriverOf(*d_.config));
    return DatabaseInfo{driver, driver == "sqlite"};
}

// Fails with ErrCloudDatabase on any driver but sqlite. If the driver cannot be determined, that
// error is returned instead.
Status DatabaseService::LocalBackupOnly() const {
    auto driver = TL_TRY(infra::database::DriverOf(*d_.config));
    if (driver != "sqlite") return Fail(ErrCloudDatabase);
    return Ok();
}

// Copies from the live data file to the given path. The size in the answer is the one the copy
// reports.
Result<DatabaseBackupResult> DatabaseService::BackUpTo(std::stop_token stop, const fs::path& path) const {
    auto size = TL_TRY(d_.backups->copyDB(stop, path, d_.backups->DataFile()));
    return DatabaseBackupResult{path.filename().string(), path.string(), size};
}

Result<DatabaseRestoreResult> DatabaseService::RestoreFrom(std::stop_token stop, const fs::path& path) const {
    // Before the safety copy: restoring the live file onto itself changes nothing.
    TL_CHECK(d_.backups->RefuseLiveFile(path));

    // The replaced data is copied aside first, and nothing of it is lost
    // unless that copy exists; the automatic side waits meanwhile.
    bool replaced = false;
    auto size = d_.automatic->RestoreWithSafetyCopy([&]() -> Result<int64_t> {
        // The call reports through replaced whether the live data was exchanged. The result alone
        // cannot tell, since the migration below may fail after the exchange.
        auto restored = TL_TRY(d_.backups->RestoreFrom(stop, path, &replaced));
        // An older backup may lack columns this program reads.
        if (d_.migrate) {
            if (auto st = d_.migrate(); !st)
                return Fail(Error::Wrap("恢复数据成功但更新数据库结构失败", st.error()));
        }
        return restored;
    });
    // The data is still the old one, so the logins still fit it and are kept.
    if (!size && !replaced) return Fail(size.error());

    // Logins and answers kept for the replaced data may name other accounts
    // now: every one of them ends, the desktop's last, also when a step
    // after the copy failed.
    Status cleared = d_.clearOnRestore->ClearAll();
    // The outcome of ClearAll is held back so that this clearing runs even if that one failed.
    // When several steps failed, the session's error is returned first, then that of the restore,
    // then that of the list.
    if (auto st = d_.session->Clear(); !st)
        return Fail(Error::Wrap("数据已恢复，但登出清理失败", st.error()));
    if (!size) return Fail(size.error());
    TL_CHECK(cleared);
    return DatabaseRestoreResult{*size};
}

AutoBackupSettings DatabaseService::AutoBackup() const {
    const auto status = d_.automatic->Status();
    std::optional<std::chrono::system_clock::time_point> lastAt;
    // A time point at its default value means there has been no backup, and the field stays
    // absent. Otherwise fractions are cut off: 10:00:05.9 becomes 10:00:05.
    if (status.LastAt != std::chrono::system_clock::time_point{})
        lastAt = std::chrono::floor<std::chrono::seconds>(status.LastAt);
    return {
        .Dir = d_.automatic->EffectiveDir().string(),
        .DirIsDefault = base::TrimSpace(d_.config->Get(keys::BackupAutoDir)).empty(),
        .Migrated = 0,
        .LastBackupAt = lastAt,
        .LastBackupFile = status.LastFile,
        .LastError = status.LastErr,
        .Count = status.Count,
        .Keep = status.Keep,
        .IntervalMinutes = infra::autobackup::kInterval.count(),
    };
}

Result<AutoBackupSettings> DatabaseService::SaveAutoBackup(const AutoBackupSaveRequest& req) const {
    const std::string dir = base::TrimSpace(req.Dir);
    const fs::path target = dir.empty() ? d_.automatic->DefaultDir() : fs::path(dir);
    TL_CHECK(d_.automatic->ValidateDir(target.string()));
    int64_t migrated = 0;
    const fs::path current = d_.automatic->EffectiveDir();
    // Comes before the setting is saved, so a failed move leaves the configuration on the old
    // folder. When the two paths are the same text, nothing is moved and the count stays 0.
    if (target.string() != current.string()) migrated = TL_TRY(d_.automatic->MoveBackups(current, target));
    // Stores the trimmed input and not the target, so an empty value goes on meaning the default
    // folder.
    TL_CHECK(d_.config->SaveGroup({{keys::BackupAutoDir, dir}}));
    d_.automatic->Apply();
    // Read after Apply so that it shows the new folder. The number of moved backups is known only
    // here and replaces the 0 from AutoBackup.
    auto out = AutoBackup();
    out.Migrated = migrated;
    return out;
}

fs::path DatabaseService::AutoBackupDir() const { return d_.automatic->EffectiveDir(); }

// Passes the folder on as given, whereas SaveAutoBackup trims it and puts the default in place of
// an empty one before the same check.
Status DatabaseService::ValidateAutoBackupDir(const std::string& dir) const {
    return d_.automatic->ValidateDir(dir);
}

std::shared_ptr<DatabaseService> NewDatabaseService(DatabaseService::Deps deps) {
    return std::make_shared<DatabaseService>(std::move(deps));
}

}  // namespace tellam::service
