#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "base/error.h"
#include "infra/logger/logger.h"
#include "platform/sql/online_backup.h"
#include "platform/sql/schema.h"

// Copies of the SQLite data file: a consistent copy of the live database
// while the program keeps writing, the check that a chosen file is a
// database of ours, and the copy of such a file back over the live one.
// Every file written here is encrypted like the live file.
namespace tellam::infra::backup {

inline const Error ErrSameFile = Error::New("备份目标与源数据库是同一文件，已中止");
inline const Error ErrDamaged = Error::New("所选备份文件已损坏，无法恢复");
inline const Error ErrForeignSchema =
    Error::New("所选文件不是本系统的数据库备份（包含触发器、视图或虚拟表）");
inline const Error ErrLivePlain = Error::New("当前数据库文件尚未加密，无法恢复备份，请重新启动程序后再试");

// Test hook: a restore step that fails on purpose (the compaction).
enum class RestoreFault { None, Vacuum };
void SetRestoreFaultForTesting(RestoreFault fault);

class Manager {
public:
    // `dataFile`: the live data file. `retry`: how long a copy waits for a
    // busy database. `derived`: what the program builds from the rows (the
    // search indexes), dropped from a copy before its checks: the migration
    // after a restore builds it again, so nothing of the rows is lost and no
    // trigger or virtual table of the copy ever comes across.
    Manager(std::shared_ptr<logger::Logger> log, std::filesystem::path dataFile,
            platform::sql::BackupRetry retry = {}, std::vector<platform::sql::SchemaObject> derived = {});

    const std::filesystem::path& DataFile() const { return dataFile_; }

    // Copies the live database into `dest`; the size of the written file.
    [[nodiscard]] Result<int64_t> BackupTo(std::stop_token stop, const std::filesystem::path& dest) const;

    // Whether `path` holds a database of ours. The file itself is only read:
    // every check runs on a private copy in the data folder.
    [[nodiscard]] Status Validate(const std::filesystem::path& path) const;

    // Checks `path` as Validate does, copies it over the live database and
    // compacts it; the size of the live file afterwards. Nothing of the live
    // data changes unless the checks passed. `replaced`, when given, tells
    // whether the live data was replaced, also when a later step failed.
    [[nodiscard]] Result<int64_t> RestoreFrom(std::stop_token stop, const std::filesystem::path& path,
                                              bool* replaced = nullptr) const;

    // ErrSameFile when `path` names the live data file, by its text or as
    // the same file on disk.
    [[nodiscard]] Status RefuseLiveFile(const std::filesystem::path& path) const;

    // The copy routine: `src` into `dest`, both encrypted in the end.
    [[nodiscard]] Result<int64_t> copyDB(std::stop_token stop, const std::filesystem::path& dest,
                                         const std::filesystem::path& src) const;

private:
    // An encrypted form of `src`: itself, or a temporary encrypted copy that
    // `cleanup` removes.
    struct Source {
        std::filesystem::path path;
        std::function<void()> cleanup;
    };
    [[nodiscard]] Result<Source> encryptedSourceCopy(const std::filesystem::path& src) const;

    // A checked, encrypted copy of `path` beside the data file with the live
    // file's page size. The caller removes it.
    [[nodiscard]] Result<std::filesystem::path> stage(const std::filesystem::path& path, bool matchPageSize) const;

    std::filesystem::path dataDir() const;

    std::shared_ptr<logger::Logger> log_;
    std::filesystem::path dataFile_;
    platform::sql::BackupRetry retry_;
    std::vector<platform::sql::SchemaObject> derived_;
};

// The program's manager over the data file (sqlite::DataFile), `derived` as above.
std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log,
                             std::vector<platform::sql::SchemaObject> derived);

}  // namespace tellam::infra::backup
