/*
 * Plain records that carry the database service's answers to the page and the automatic backup
 * folder back from it. Each record has a constexpr Schema that ties its members to their JSON
 * keys, and for the request also to its limits. A new member therefore reaches the page only once
 * it is listed in Schema as well.
 */
#pragma once

// The settings tab "数据库" as it reads its answers, and the folder of the
// automatic backups as it sends it, declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::service {

// LocalBackupSupported follows from Driver: the service sets it to true for "sqlite" and to false
// for any other driver.
struct DatabaseInfo {
    std::string Driver;
    bool LocalBackupSupported = false;

    bool operator==(const DatabaseInfo&) const = default;

    static constexpr auto Schema() {
        using R = DatabaseInfo;
        namespace v = infra::validator;
        // Each entry gives the C++ name, the member and the JSON key. The key is what the page
        // sees, so a member can be renamed without a change for the page as long as the key stays.
        return v::Record<R>("DatabaseInfo", v::Field("Driver", &R::Driver, "driver"),
                            v::Field("LocalBackupSupported", &R::LocalBackupSupported, "localBackupSupported"));
    }
};

struct DatabaseBackupResult {
    // The last part of Path: for "/backup/shop.db" it is "shop.db".
    std::string Filename;
    std::string Path;
    int64_t SizeBytes = 0;

    static constexpr auto Schema() {
        using R = DatabaseBackupResult;
        namespace v = infra::validator;
        return v::Record<R>("DatabaseBackupResult", v::Field("Filename", &R::Filename, "filename"),
                            v::Field("Path", &R::Path, "path"), v::Field("SizeBytes", &R::SizeBytes, "sizeBytes"));
    }
};

// Filled only when the restore and the clearing of logins after it both succeeded; otherwise the
// caller gets an error in its place.
struct DatabaseRestoreResult {
    int64_t SizeBytes = 0;

    static constexpr auto Schema() {
        using R = DatabaseRestoreResult;
        namespace v = infra::validator;
        return v::Record<R>("DatabaseRestoreResult", v::Field("SizeBytes", &R::SizeBytes, "sizeBytes"));
    }
};

struct AutoBackupSaveRequest {
    // Blanks around the folder are trimmed by the service, and an empty value chooses the default
    // folder.
    std::string Dir;

    static constexpr auto Schema() {
        using R = AutoBackupSaveRequest;
        namespace v = infra::validator;
        // There is no "required" here, as an empty folder is a valid choice. Only the length is
        // limited.
        return v::Record<R>("AutoBackupSaveRequest", v::Field("Dir", &R::Dir, "dir", "max=4096", "保存位置"));
    }
};

struct AutoBackupSettings {
    std::string Dir;
    // Tells whether the setting is blank, not whether the paths match: typing out the default
    // folder in full gives false.
    bool DirIsDefault = false;
    // Set only in the answer to a save, from the move of the old backups. A plain read gives 0.
    int64_t Migrated = 0;
    std::optional<std::chrono::system_clock::time_point> LastBackupAt;  // to the second; absent when there is none
    std::string LastBackupFile;
    std::string LastError;
    int64_t Count = 0;
    int64_t Keep = 0;
    // Comes from a constant of the automatic backup, so a save does not change it.
    int64_t IntervalMinutes = 0;

    static constexpr auto Schema() {
        using R = AutoBackupSettings;
        namespace v = infra::validator;
        return v::Record<R>("AutoBackupSettings", v::Field("Dir", &R::Dir, "dir"),
                            v::Field("DirIsDefault", &R::DirIsDefault, "dirIsDefault"),
                            v::Field("Migrated", &R::Migrated, "migrated"),
                            v::Field("LastBackupAt", &R::LastBackupAt, "lastBackupAt"),
                            v::Field("LastBackupFile", &R::LastBackupFile, "lastBackupFile"),
                            v::Field("LastError", &R::LastError, "lastError"), v::Field("Count", &R::Count, "count"),
                            v::Field("Keep", &R::Keep, "keep"),
                            v::Field("IntervalMinutes", &R::IntervalMinutes, "intervalMinutes"));
    }
};

}  // namespace tellam::service
