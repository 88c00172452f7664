/*
 * Guards the database section's calls and runs the file dialogs that some of them need. Each
 * method checks the account's rights first, then the conditions that apply to it, and leaves the
 * database work itself to the service. Backup, restore and the folder choice ask the operator for
 * a path in between. Closing such a dialog is no error: the call succeeds with an empty optional,
 * which callers must tell apart from a result. BindDatabase publishes the methods by name.
 */
#include "controller/database/database_controller.h"

#include "base/assert.h"
#include "controller/binding.h"
#include "service/desktop/not_ready.h"

namespace tellam::controller {

namespace {

// The second entry lets the operator reach a backup whose name does not end in .db.
std::vector<FileFilter> DatabaseFilters() { return {{"SQLite 数据库 (*.db)", "*.db"}, {"所有文件", "*.*"}}; }

}  // namespace

// The clock is required because Backup puts the current time into the suggested file name.
DatabaseController::DatabaseController(Deps deps) : d_(std::move(deps)) {
    TL_ASSERT(d_.database != nullptr);
    TL_ASSERT(d_.clock != nullptr);
}

// Only the outcome matters here, so the account the guard returns is dropped. An error is passed
// on as the guard gave it.
Status DatabaseController::ensureManager() const {
    TL_TRY(d_.guard->RequireManager(ErrPermissionDenied));
    return Ok();
}

// Used by Restore alone; the other calls are content with manager rights.
Status DatabaseController::ensureSuper() const {
    TL_TRY(d_.guard->RequireSuper(ErrRestoreSuperOnly));
    return Ok();
}

// The function is tested before it is called, and a controller without dialogs is treated like an
// application that is not ready.
Status DatabaseController::ensureApp() const {
    if (!d_.appReady || !d_.appReady() || !d_.dialogs) return Fail(service::ErrAppNotReady);
    return Ok();
}

Result<DatabaseInfo> DatabaseController::GetInfo() const {
    TL_CHECK(ensureManager());
    return d_.database->Info();
}

Result<std::optional<DatabaseBackupResult>> DatabaseController::Backup(std::stop_token stop) const {
    TL_CHECK(ensureManager());
    // Checked before the dialog opens, so the operator is not asked for a path when the backup
    // would be refused anyway.
    TL_CHECK(d_.database->LocalBackupOnly());
    TL_CHECK(Cancelled(stop));
    TL_CHECK(ensureApp());
    SaveFileOptions o;
    o.Message = "保存数据库备份";
    o.DefaultFilename = infra::autobackup::BackupName("tellam-backup-", d_.clock->Now());
    o.Filters = DatabaseFilters();
    o.CanCreateDirectories = true;
    auto prompt = d_.dialogs->SaveFile(o);
    auto choice = PromptSingleFile(*prompt);
    // The wrapping puts the failed step in front of the cause, so a dialog that could not open
    // reads differently from a backup that failed.
    if (!choice) return Fail(Error::Wrap("打开保存对话框失败", choice.error()));
    if (choice->Cancelled) return std::optional<DatabaseBackupResult>();
    // The earlier cancellation check ran before the dialog. The token goes along so that the
    // service can still see a stop requested while the operator was choosing.
    return std::optional(TL_TRY(d_.database->BackUpTo(stop, choice->Path)));
}

Result<std::optional<DatabaseRestoreResult>> DatabaseController::Restore(std::stop_token stop) const {
    // Has to stay the first check, so that a manager without this right is refused before any file
    // dialog appears.
    TL_CHECK(ensureSuper());
    TL_CHECK(d_.database->LocalBackupOnly());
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
    return std::optional(TL_TRY(d_.database->RestoreFrom(stop, choice->Path)));
}

// Has no LocalBackupOnly check, unlike saving, so the settings can still be read where a change
// would be refused.
Result<AutoBackupSettings> DatabaseController::GetAutoBackupSettings() const {
    TL_CHECK(ensureManager());
    return d_.database->AutoBackup();
}

Result<AutoBackupSettings> DatabaseController::SaveAutoBackupSettings(std::stop_token stop,
                                                                      AutoBackupSaveRequest req) const {
    TL_CHECK(ensureManager());
    TL_CHECK(d_.database->LocalBackupOnly());
    // Cancellation is checked before validation, so a cancelled call returns the cancellation even
    // if its request is invalid.
    TL_CHECK(Cancelled(stop));
    TL_CHECK(d_.validator->Validate(req));
    return d_.database->SaveAutoBackup(req);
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
    // The dialog starts in the folder the service currently reports for automatic backups.
    o.Directory = d_.database->AutoBackupDir().string();
    auto prompt = d_.dialogs->OpenFile(o);
    auto choice = PromptSingleFile(*prompt);
    if (!choice) return Fail(Error::Wrap("打开文件夹对话框失败", choice.error()));
    if (choice->Cancelled) return std::optional<std::string>();
    // The chosen folder is checked and returned but not stored. It takes effect only when the
    // caller sends it back through SaveAutoBackupSettings.
    TL_CHECK(d_.database->ValidateAutoBackupDir(choice->Path));
    return std::optional(choice->Path);
}

platform::shell::BoundService BindDatabase(std::shared_ptr<DatabaseController> c) {
    platform::shell::BoundService s("Database");
    BindMethod(s, "GetInfo", c, &DatabaseController::GetInfo);
    // Calls that take a stop token are bound through a lambda that passes it on; the two plain
    // reads are bound directly as methods.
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
