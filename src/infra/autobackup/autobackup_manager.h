#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"

// The rolling set of automatic backups of the SQLite data file in one
// folder: a background check at start and every half hour, the backup right
// before an update is installed, the move to another folder, and the safety
// copy a restore takes first. Everything that writes, deletes or moves
// backup files here runs under one run lock.
namespace tellam::infra::autobackup {

inline const Error ErrNoFolder = Error::New("无法确定备份保存位置");
inline const Error ErrEmptyFolder = Error::New("请先选择自动备份的保存文件夹");

inline constexpr std::string_view kTaskName = "auto-backup";
inline constexpr std::chrono::minutes kInterval{30};
inline constexpr int kKeep = 10;
inline constexpr int kKeepBeforeRestore = 3;
inline constexpr std::chrono::hours kStalePart{1};
inline constexpr std::string_view kAutoPrefix = "tellam-auto-";
inline constexpr std::string_view kBeforeRestorePrefix = "tellam-before-restore-";

// What the automatic side writes its copies with: the backup manager.
class Copier {
public:
    virtual ~Copier() = default;
    [[nodiscard]] virtual Result<int64_t> BackupTo(std::stop_token stop, const std::filesystem::path& dest) = 0;
    virtual std::filesystem::path DataFile() const = 0;
};

struct BackupStatus {
    std::chrono::system_clock::time_point LastAt{};  // zero when there is none
    std::string LastFile;
    std::string LastErr;
    int64_t Count = 0;
    int64_t Keep = kKeep;
};

// A backup file and the local time its name carries.
struct backupFile {
    std::filesystem::path path;
    std::chrono::system_clock::time_point at;
};

// The time in "<prefix>YYYYMMDD-HHMMSS.db" when the name is exactly that and
// the digits form a real local time; nullopt otherwise.
std::optional<std::chrono::system_clock::time_point> ParseBackupName(std::string_view name,
                                                                     std::string_view prefix);
// "<prefix>YYYYMMDD-HHMMSS.db" for the local time of `t`.
std::string BackupName(std::string_view prefix, std::chrono::system_clock::time_point t);
// The backups of `dir` named with `prefix`, newest first; an unreadable
// folder lists nothing.
std::vector<backupFile> ListBackups(const std::filesystem::path& dir, std::string_view prefix);

class Manager : public std::enable_shared_from_this<Manager> {
public:
    // Tells every window that the backups changed ("auto-backup-changed").
    using Announce = std::function<void()>;

    // `defaultDir`: "backups" in the data folder, empty when the user's
    // configuration folder is unknown. `clock` stamps the backups and times
    // the checks; it must outlive the manager.
    Manager(std::shared_ptr<logger::Logger> log, std::shared_ptr<config::Config> cfg, std::shared_ptr<Copier> copier,
            std::filesystem::path defaultDir, const base::Clock& clock, Announce announce,
            std::chrono::system_clock::duration interval = kInterval);

    std::filesystem::path DefaultDir() const { return defaultDir_; }
    // `backup.autoDir` trimmed, or the default folder when that is empty.
    std::filesystem::path EffectiveDir() const;

    // The start-up call: Apply in SQLite mode, a note in the log otherwise.
    void Bind();
    // Starts the task once, in SQLite mode with a known folder.
    void Apply();
    [[nodiscard]] BackupStatus Status() const;
    [[nodiscard]] tellam::Status ValidateDir(const std::string& dir) const;
    // Moves the automatic backups and safety copies of `oldDir` into
    // `newDir`; how many moved.
    [[nodiscard]] Result<int64_t> MoveBackups(const std::filesystem::path& oldDir,
                                              const std::filesystem::path& newDir);
    // One more automatic backup, whatever changed; the caller's cancellation
    // is not followed, and in MySQL mode nothing is done.
    [[nodiscard]] tellam::Status BackupBeforeUpgrade(std::stop_token stop);

    // Runs `restore` under the run lock, after a safety copy of the live
    // data into the folder in use (the default folder when that cannot be
    // written). Without a safety copy nothing is restored.
    [[nodiscard]] Result<int64_t> RestoreWithSafetyCopy(const std::function<Result<int64_t>()>& restore);

    // Ends the task at exit: no check starts after it, and a running one is
    // given a little while.
    void Stop();

    // For tests: whether the task waits with nothing due, and the checks run.
    bool Idle() const;
    int64_t Checks() const;
    // For tests and for a clock that jumped: read the clock again now.
    void ClockMoved();

    // One scheduled check (the task's step).
    void checkAndBackup(std::stop_token stop);
    void prune(const std::filesystem::path& dir);
    void removeStaleParts(const std::filesystem::path& dir);

private:
    bool sqliteMode() const;
    void fail(std::string_view message, const Error& cause);
    void setErr(std::string text);
    std::string errSnapshot() const;
    void announce() const;
    [[nodiscard]] Result<std::pair<std::filesystem::path, int64_t>> writeBackup(
        std::stop_token stop, const std::filesystem::path& dir, std::string_view prefix);
    void pruneNamed(const std::filesystem::path& dir, std::string_view prefix, int keep);
    void runLoop(std::stop_token stop);

    const std::shared_ptr<logger::Logger> log_;
    const std::shared_ptr<config::Config> cfg_;
    const std::shared_ptr<Copier> copier_;
    const std::filesystem::path defaultDir_;
    const base::Clock& clock_;
    const Announce announce_;
    const std::chrono::system_clock::duration interval_;

    std::mutex runMu_;
    std::mutex schedMu_;
    std::optional<std::stop_source> cancel_;

    mutable std::mutex stateMu_;  // lastErr_ and the task's wait
    std::condition_variable_any cv_;
    std::string lastErr_;
    base::Clock::TimePoint due_{};
    bool waiting_ = false;
    bool running_ = false;
    int64_t checks_ = 0;
};

// The program's manager: the default folder under the data folder.
std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log, std::shared_ptr<config::Config> cfg,
                             std::shared_ptr<Copier> copier, const base::Clock& clock, Manager::Announce announce);

}  // namespace tellam::infra::autobackup
