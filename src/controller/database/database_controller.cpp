#include "controller/database/database_controller.h"

#include "base/assert.h"
#include "base/text.h"
#include "controller/binding.h"
#include "infra/config/keys.h"
#include "infra/database/database.h"
#include "platform/sql/online_backup.h"
#include "service/desktop/not_ready.h"

namespace tellam::controller {

namespace fs = std::filesystem;
namespace keys = infra::config::keys;

namespace {

std::vector<FileFilter> DatabaseFilters() { return {{"SQLite 数据库 (*.db)", "*.db"}, {"所有文件", "*.*"}}; }

}  // namespace

DatabaseController::DatabaseController(Deps deps) : d_(std::move(deps)) {
    TL_ASSERT(d_.clock != nullptr);
    if (!d_.clearOnRestore) d_.clearOnRestore = std::make_shared<RestoreClearList>();
}

Status DatabaseController::ensureManager() const {
    TL_TRY(d_.guard->RequireManager(ErrPermissionDenied));
    return Ok();
}

Status DatabaseController::ensureSuper() const {
    TL_TRY(d_.guard->RequireSuper(ErrRestoreSuperOnly));
    return Ok();
}

Status DatabaseController::ensureLocalBackup() const {
    auto driver = TL_TRY(infra::database::DriverOf(*d_.config));
    if (driver != "sqlite") return Fail(ErrCloudDatabase);
    return Ok();
}

Status DatabaseController::ensureApp() const {
    if (!d_.appReady || !d_.appReady() || !d_.dialogs) return Fail(service::ErrAppNotReady);
    return Ok();
}

Result<DatabaseInfo> DatabaseController::GetInfo() const {
    TL_CHECK(ensureManager());
    auto driver = TL_TRY(infra::database::DriverOf(*d_.config));
    return DatabaseInfo{driver, driver == "sqlite"};
}

Result<std::optional<DatabaseBackupResult>> DatabaseController::Backup(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(ensureLocalBackup());
    TL_CHECK(Cancelled(stop));
    TL_CHECK(ensureApp());
    SaveFileOptions o;
    o.Message = "保存数据库备份";
    o.DefaultFilename = infra::autobackup::BackupName("tellam-backup-", d_.clock->Now());
    o.Filters = DatabaseFilters();
    o.CanCreateDirectories = true;
    auto prompt = d_.dialogs->SaveFile(o);
    auto choice = PromptSingleFile(*prompt);
    if (!choice) return Fail(Error::Wrap("打开保存对话框失败", choice.error()));
    if (choice->Cancelled) return std::optional<DatabaseBackupResult>();
    const fs::path path(choice->Path);
    auto size = TL_TRY(d_.backups->copyDB(stop, path, d_.backups->DataFile()));
    return std::optional(DatabaseBackupResult{path.filename().string(), choice->Path, size});
}

Result<std::optional<DatabaseRestoreResult>> DatabaseController::Restore(std::stop_token stop) const {
    TL_CHECK(ensureSuper());
    TL_CHECK(ensureLocalBackup());
    TL_CHECK(Cancelled(stop));
    TL_CHECK(ensureApp());
    OpenFileOptions o;
    o.Title = "选择要恢复的备份文件";
    o.Filters = DatabaseFilters();
    o.CanChooseFiles = true;
    o.CanChooseDirectories = false;
    o.CanCreateDirectories = true;
    auto prompt = d_.dialogs->OpenFile(o);
    auto choice = PromptSingleFile(*prompt);
    if (!choice) return Fail(Error::Wrap("打开文件对话框失败", choice.error()));
    if (choice->Cancelled) return std::optional<DatabaseRestoreResult>();
    const fs::path path(choice->Path);
    // Before the safety copy: restoring the live file onto itself changes nothing.
    TL_CHECK(d_.backups->RefuseLiveFile(path));

    // The replaced data is copied aside first, and nothing of it is lost
    // unless that copy exists; the automatic side waits meanwhile.
    bool replaced = false;
    auto size = d_.automatic->RestoreWithSafetyCopy([&]() -> Result<int64_t> {
        auto restored = TL_TRY(d_.backups->RestoreFrom(stop, path, &replaced));
        // An older backup may lack columns this program reads.
        if (d_.migrate) {
            if (auto st = d_.migrate(); !st) return Fail(Error::Wrap("恢复数据成功但更新数据库结构失败", st.error()));
        }
        return restored;
    });
    if (!size && !replaced) return Fail(size.error());

    // Logins and answers kept for the replaced data may name other accounts
    // now: every one of them ends, the desktop's last, also when a step
    // after the copy failed.
    Status cleared = d_.clearOnRestore->ClearAll();
    if (auto st = d_.session->Clear(); !st) return Fail(Error::Wrap("数据已恢复，但登出清理失败", st.error()));
    if (!size) return Fail(size.error());
    TL_CHECK(cleared);
    return std::optional(DatabaseRestoreResult{*size});
}

AutoBackupSettings DatabaseController::settings() const {
    const auto status = d_.automatic->Status();
    AutoBackupSettings out;
    out.Dir = d_.automatic->EffectiveDir().string();
    out.DirIsDefault = base::TrimSpace(d_.config->Get(keys::BackupAutoDir)).empty();
    if (status.LastAt != std::chrono::system_clock::time_point{})
        out.LastBackupAt = std::chrono::floor<std::chrono::seconds>(status.LastAt);
    out.LastBackupFile = status.LastFile;
    out.LastError = status.LastErr;
    out.Count = status.Count;
    out.Keep = status.Keep;
    out.IntervalMinutes = infra::autobackup::kInterval.count();
    return out;
}

Result<AutoBackupSettings> DatabaseController::GetAutoBackupSettings() const {
    TL_CHECK(ensureManager());
    return settings();
}

Result<AutoBackupSettings> DatabaseController::SaveAutoBackupSettings(std::stop_token stop,
                                                                      AutoBackupSaveRequest req) const {
    TL_CHECK(ensureManager());
    TL_CHECK(ensureLocalBackup());
    TL_CHECK(Cancelled(stop));
    TL_CHECK(d_.validator->Validate(req));
    const std::string dir = base::TrimSpace(req.Dir);
    const fs::path target = dir.empty() ? d_.automatic->DefaultDir() : fs::path(dir);
    TL_CHECK(d_.automatic->ValidateDir(target.string()));
    int64_t migrated = 0;
    const fs::path current = d_.automatic->EffectiveDir();
    if (target.string() != current.string()) migrated = TL_TRY(d_.automatic->MoveBackups(current, target));
    TL_CHECK(d_.config->SaveGroup({{keys::BackupAutoDir, dir}}));
    d_.automatic->Apply();
    auto out = settings();
    out.Migrated = migrated;
    return out;
}

Result<std::optional<std::string>> DatabaseController::SelectAutoBackupDir(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    TL_CHECK(Cancelled(stop));
    TL_CHECK(ensureApp());
    OpenFileOptions o;
    o.Title = "选择自动备份的保存文件夹";
    o.CanChooseFiles = false;
    o.CanChooseDirectories = true;
    o.CanCreateDirectories = true;
    o.Directory = d_.automatic->EffectiveDir().string();
    auto prompt = d_.dialogs->OpenFile(o);
    auto choice = PromptSingleFile(*prompt);
    if (!choice) return Fail(Error::Wrap("打开文件夹对话框失败", choice.error()));
    if (choice->Cancelled) return std::optional<std::string>();
    TL_CHECK(d_.automatic->ValidateDir(choice->Path));
    return std::optional(choice->Path);
}

platform::shell::BoundService BindDatabase(std::shared_ptr<DatabaseController> c) {
    platform::shell::BoundService s("Database");
    BindMethod(s, "GetInfo", c, &DatabaseController::GetInfo);
    BindStoppable<std::optional<DatabaseBackupResult>>(s, "Backup", [c](std::stop_token t) { return c->Backup(t); });
    BindStoppable<std::optional<DatabaseRestoreResult>>(s, "Restore", [c](std::stop_token t) { return c->Restore(t); });
    BindMethod(s, "GetAutoBackupSettings", c, &DatabaseController::GetAutoBackupSettings);
    BindStoppable<AutoBackupSettings, AutoBackupSaveRequest>(
        s, "SaveAutoBackupSettings",
        [c](std::stop_token t, AutoBackupSaveRequest r) { return c->SaveAutoBackupSettings(t, std::move(r)); });
    BindStoppable<std::optional<std::string>>(s, "SelectAutoBackupDir",
                                              [c](std::stop_token t) { return c->SelectAutoBackupDir(t); });
    return s;
}

}  // namespace tellam::controller
