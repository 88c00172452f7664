/*
 * Keeps dated copies of a SQLite database in a backup folder. Apply starts one background task
 * that checks at once and then on a fixed interval, copying the database only when it changed
 * after the newest backup; Stop ends that task for good. Backups before an upgrade or a restore
 * and moves between folders share runMu_ with the check, so one of them runs at a time. The
 * folder's file names are the only record of what exists and when it was made, while stateMu_
 * guards the task's timing, counters and last error.
 */
#include "infra/autobackup/autobackup_manager.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "base/text.h"
#include "infra/backup/file_copy.h"
#include "infra/config/keys.h"
#include "infra/crashlog/crashlog.h"
#include "infra/database/database.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"

namespace tellam::infra::autobackup {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// The longest the task waits before reading the clock again, so that a
// clock that jumps (a laptop waking up) is noticed soon.
constexpr std::chrono::minutes kClockCheck{1};
// How long Stop gives a check in progress.
constexpr std::chrono::seconds kStopPatience{5};

constexpr std::string_view kSuffix = ".db";
// Added after the full name, so an unfinished copy ends in ".db.part" and ParseBackupName, which
// wants ".db" at the end, does not take it for a backup.
constexpr std::string_view kPartSuffix = ".part";

Error SystemCause(const fs::path& path, const std::error_code& ec) {
    return Error::FromErrno(path.string(), ec.value());
}

bool Digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only, checked beforehand with Digits; the callers pass at most four, so the sum
// cannot overflow.
int Number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// Converts the file clock to the system clock so that the result can be compared with backup
// times. On failure it returns the epoch, so ec must be checked first.
Clock::time_point ModTime(const fs::path& path, std::error_code& ec) {
    auto t = fs::last_write_time(path, ec);
    if (ec) return {};
    return std::chrono::time_point_cast<Clock::duration>(std::chrono::file_clock::to_sys(t));
}

// Both the suffix and one of the two prefixes must match, so other programs' part files in the
// same folder are left alone.
bool IsStalePart(std::string_view name) {
    if (!name.ends_with(std::string(kSuffix) + std::string(kPartSuffix))) return false;
    return name.starts_with(kAutoPrefix) || name.starts_with(kBeforeRestorePrefix);
}

// The same folder in two spellings: the same text once cleaned, the same
// canonical path, or the same folder on disk. Letter case counts.
bool SameFolder(const fs::path& a, const fs::path& b) {
    // Normalising keeps a trailing slash, so "/a/b/" and "/a/b" would still differ without the
    // loop. The size check keeps the root "/" from becoming empty.
    auto clean = [](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    if (clean(a) == clean(b)) return true;
    std::error_code ea, eb;
    // The weak form also resolves a path whose last parts do not exist yet, such as a new backup
    // folder.
    fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
    if (!ea && !eb && clean(ca) == clean(cb)) return true;
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

// Accepts the prefix, eight digits, a dash, six digits and ".db", for example 20240131-235959
// between prefix and suffix, and reads it as local time. Anything else gives no value, which is
// how foreign files in the folder are ignored.
std::optional<Clock::time_point> ParseBackupName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return std::nullopt;
    std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
    if (stamp.size() != 15 || stamp[8] != '-' || !Digits(stamp.substr(0, 8)) || !Digits(stamp.substr(9)))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = Number(stamp.substr(0, 4)) - 1900;
    tm.tm_mon = Number(stamp.substr(4, 2)) - 1;
    tm.tm_mday = Number(stamp.substr(6, 2));
    tm.tm_hour = Number(stamp.substr(9, 2));
    tm.tm_min = Number(stamp.substr(11, 2));
    tm.tm_sec = Number(stamp.substr(13, 2));
    // A negative value lets mktime work out whether daylight saving applies at that time.
    tm.tm_isdst = -1;
    // mktime rewrites its argument, so the fields as written are kept for the comparison below.
    const std::tm want = tm;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime carries a month 13 or a 31 April over; a real time comes back
    // exactly as it was written.
    std::tm back{};
    localtime_r(&t, &back);
    if (back.tm_year != want.tm_year || back.tm_mon != want.tm_mon || back.tm_mday != want.tm_mday ||
        back.tm_hour != want.tm_hour || back.tm_min != want.tm_min || back.tm_sec != want.tm_sec)
        return std::nullopt;
    return Clock::from_time_t(t);
}

// The inverse of ParseBackupName, to the whole second: 12:00:00.7 is written as 12:00:00. The
// zero-padded fields give the stamp the fixed length the parser requires.
std::string BackupName(std::string_view prefix, Clock::time_point t) {
    const std::time_t s = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm tm{};
    localtime_r(&s, &tm);
    return fmt::format("{}{:04}{:02}{:02}-{:02}{:02}{:02}{}", prefix, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, kSuffix);
}

// Newest first, by the time in the name and not the file's modification time, so copying a backup
// elsewhere does not change its place. A missing or unreadable folder gives an empty list, the
// same as a folder without backups.
std::vector<backupFile> ListBackups(const fs::path& dir, std::string_view prefix) {
    std::vector<backupFile> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return out;
    for (const auto& entry : it) {
        std::error_code sec;
        if (entry.is_directory(sec)) continue;
        auto at = ParseBackupName(entry.path().filename().string(), prefix);
        if (at) out.push_back({entry.path(), *at});
    }
    std::sort(out.begin(), out.end(), [](const backupFile& a, const backupFile& b) { return a.at > b.at; });
    return out;
}

Manager::Manager(std::shared_ptr<logger::Logger> log, std::shared_ptr<config::Config> cfg,
                 std::shared_ptr<Copier> copier, fs::path defaultDir, const base::Clock& clock, Announce announce,
                 Clock::duration interval)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      cfg_(std::move(cfg)),
      copier_(std::move(copier)),
      defaultDir_(std::move(defaultDir)),
      clock_(clock),
      announce_(std::move(announce)),
      interval_(interval) {}

// Reads the setting on each call, so a changed folder is used from the next check on without a
// restart of the task.
fs::path Manager::EffectiveDir() const {
    std::string dir = base::TrimSpace(cfg_->Get(config::keys::BackupAutoDir));
    return dir.empty() ? defaultDir_ : fs::path(dir);
}

// A driver that cannot be determined counts as not SQLite.
bool Manager::sqliteMode() const {
    auto driver = database::DriverOf(*cfg_);
    return driver && *driver == "sqlite";
}

void Manager::Bind() {
    if (!sqliteMode()) {
        log_->Info("自动备份未启动：MySQL 模式依赖云数据库自带备份");
        return;
    }
    Apply();
}

// cancel_ doubles as the mark that the task was started or stopped, so a repeated call does
// nothing. The returns for another driver or a missing folder come before it is set, which leaves
// a later call free to start the task.
void Manager::Apply() {
    if (!sqliteMode()) return;
    std::lock_guard sched(schedMu_);
    if (cancel_) return;
    const fs::path dir = EffectiveDir();
    if (dir.empty()) {
        log_->Warn("自动备份未启动：无法确定备份保存位置");
        return;
    }
    cancel_.emplace();
    {
        std::lock_guard state(stateMu_);
        // Set before the task is launched; set afterwards, it could overwrite the false that a
        // quickly ended task had already left, and Stop would wait for nothing.
        running_ = true;
    }
    crashlog::Go(log_, std::string(kTaskName),
                 [self = shared_from_this(), stop = cancel_->get_token()] { self->runLoop(stop); });
    log_->Info("自动备份已启动",
               {{"dir", dir.string()},
                {"interval", fmt::format("{}m", std::chrono::duration_cast<std::chrono::minutes>(interval_).count())},
                {"keep", kKeep}});
}

void Manager::Stop() {
    {
        std::lock_guard sched(schedMu_);
        if (!cancel_) {
            // Never started: a later Apply must not start it either.
            cancel_.emplace();
            cancel_->request_stop();
            return;
        }
        cancel_->request_stop();
    }
    cv_.notify_all();
    std::unique_lock state(stateMu_);
    // Returns as soon as the loop has ended, or when the patience runs out with a check still
    // going; the caller is not told which.
    cv_.wait_for(state, kStopPatience, [this] { return !running_; });
}

// True only while the loop waits for a time still ahead. Once the clock passes due_ it turns
// false, even before the loop has woken.
bool Manager::Idle() const {
    std::lock_guard state(stateMu_);
    return waiting_ && clock_.Now() < due_;
}

int64_t Manager::Checks() const {
    std::lock_guard state(stateMu_);
    return checks_;
}

// Passing through stateMu_ before notifying means a waiter has either not yet read the clock or is
// already asleep. Without it the notice could fall between the two and be lost.
void Manager::ClockMoved() {
    { std::lock_guard state(stateMu_); }
    cv_.notify_all();
}

void Manager::runLoop(std::stop_token stop) {
    // The destructor runs on each way out of the loop, so Stop is released and Idle does not stay
    // true after the task has ended.
    struct Ended {
        Manager& m;
        ~Ended() {
            {
                std::lock_guard state(m.stateMu_);
                m.running_ = false;
                m.waiting_ = false;
            }
            m.cv_.notify_all();
        }
    } ended{*this};
    {
        std::lock_guard state(stateMu_);
        // Taken before the first check, so the interval counts from the start of the task and not
        // from the end of that check.
        due_ = clock_.Now() + interval_;
    }
    checkAndBackup(stop);
    std::unique_lock state(stateMu_);
    while (!stop.stop_requested()) {
        waiting_ = true;
        while (!stop.stop_requested() && clock_.Now() < due_) {
            auto now = clock_.Now();
            // A clock set back by more than an interval would hold the next
            // check back by as much.
            if (due_ - now > interval_) due_ = now + interval_;
            // The wait is measured in elapsed time and does not follow a jump of clock_, so the
            // loop wakes at least once per kClockCheck to compare again.
            auto wait = std::min<Clock::duration>(due_ - now, kClockCheck);
            cv_.wait_for(state, stop, wait, [this] { return clock_.Now() >= due_; });
        }
        waiting_ = false;
        if (stop.stop_requested()) break;
        // A check that outlasts the interval delays the next one; missed
        // ticks do not pile up.
        due_ += interval_ * ((clock_.Now() - due_) / interval_ + 1);
        // The check takes stateMu_ itself to count and to store errors, and holding it here would
        // also block Status for the length of a backup.
        state.unlock();
        checkAndBackup(stop);
        state.lock();
    }
}

// Callers hold runMu_ but not stateMu_ at this point, so the callback can read Status.
void Manager::announce() const {
    if (announce_) announce_();
}

void Manager::setErr(std::string text) {
    std::lock_guard state(stateMu_);
    lastErr_ = std::move(text);
}

std::string Manager::errSnapshot() const {
    std::lock_guard state(stateMu_);
    return lastErr_;
}

// The error is stored before the announcement, so a listener that asks for Status in response sees
// it.
void Manager::fail(std::string_view message, const Error& cause) {
    log_->Error(message, {{"error", cause}});
    setErr(fmt::format("{}: {}", message, cause.Text()));
    announce();
}

// Callers hold runMu_. The copy grows under the part name and gets its final name only when
// complete, so a listing cannot pick up a half-written file. Both failure paths delete the part.
Result<std::pair<fs::path, int64_t>> Manager::writeBackup(std::stop_token stop, const fs::path& dir,
                                                          std::string_view prefix) {
    // The time is taken before the copy begins, so a change made while copying is later than the
    // name says and the next check backs it up.
    const fs::path final = dir / BackupName(prefix, clock_.Now());
    fs::path part = final;
    part += kPartSuffix;
    std::error_code ec;
    fs::remove(part, ec);
    auto size = copier_->BackupTo(stop, part);
    if (!size) {
        fs::remove(part, ec);
        return Fail(size.error());
    }
    // Both names are in one folder, so the rename is a single step within one file system.
    if (::rename(part.c_str(), final.c_str()) != 0) {
        // Saved first, because removing the part may change errno.
        const int err = errno;
        fs::remove(part, ec);
        return Fail(Error::Wrap("备份文件改名失败", Error::FromErrno(final.string(), err)));
    }
    return std::pair{final, *size};
}

void Manager::checkAndBackup(std::stop_token stop) {
    // Counts the check however it ends, early returns included. Declared before the lock, it is
    // destroyed after it, so the count goes up once runMu_ is free again.
    struct Counted {
        Manager& m;
        ~Counted() {
            {
                std::lock_guard state(m.stateMu_);
                ++m.checks_;
            }
            m.cv_.notify_all();
        }
    } counted{*this};
    std::lock_guard run(runMu_);
    // Asked again after the lock, since a long backup or move may have held it while Stop was
    // called.
    if (stop.stop_requested()) return;
    const fs::path dir = EffectiveDir();
    if (dir.empty()) return;
    if (auto st = platform::fs::EnsureDir(dir, platform::fs::DirMode::Private); !st) {
        fail("创建备份目录失败", st.error());
        return;
    }
    auto listed = ListBackups(dir, kAutoPrefix);
    // With no backup yet this is the epoch, so a database with any later modification time gets
    // its first one.
    const Clock::time_point newest = listed.empty() ? Clock::time_point{} : listed.front().at;

    const fs::path data = copier_->DataFile();
    std::error_code ec;
    Clock::time_point modified = ModTime(data, ec);
    if (ec) {
        fail("读取数据库文件失败", SystemCause(data, ec));
        return;
    }
    // In WAL mode a commit reaches the data file only at a checkpoint; until
    // then only the log beside it changes.
    fs::path wal = data;
    wal += "-wal";
    std::error_code wec;
    // A missing log only sets wec, and the data file's own time then decides.
    if (auto walModified = ModTime(wal, wec); !wec) modified = std::max(modified, walModified);
    // Backup names drop fractions of a second: a write at 12:00:00.4 saved at 12:00:00.7 still
    // looks newer than its backup, which leads to one extra copy and not to a missed change.
    if (modified <= newest) return;

    auto written = writeBackup(stop, dir, kAutoPrefix);
    if (!written) {
        // A copy cut short by Stop is not a failure, so the last error stays as it was.
        if (stop.stop_requested()) return;
        fail("自动备份失败", written.error());
        return;
    }
    log_->Info("自动备份完成", {{"file", written->first.string()}, {"size", written->second}});
    setErr({});
    // Old backups go only after a new one is in place, so a run of failures does not use up the
    // existing ones.
    prune(dir);
    announce();
}

// The list is newest first, so everything from index keep on is surplus: with keep 3 and five
// files, indexes 3 and 4 are deleted. A keep below zero is not allowed for, as it is converted to
// an unsigned index.
void Manager::pruneNamed(const fs::path& dir, std::string_view prefix, int keep) {
    auto listed = ListBackups(dir, prefix);
    for (size_t i = static_cast<size_t>(keep); i < listed.size(); ++i) {
        std::error_code ec;
        // A file that is already gone returns false without an error and needs no warning.
        if (!fs::remove(listed[i].path, ec) && ec) {
            log_->Warn("删除过期自动备份失败", {{"file", listed[i].path.string()}, {"error", SystemCause(listed[i].path, ec)}});
        }
    }
}

void Manager::prune(const fs::path& dir) {
    pruneNamed(dir, kAutoPrefix, kKeep);
    removeStaleParts(dir);
}

// Deletes only parts last changed at least kStalePart ago, since a younger one may still be
// growing. Failures are logged and do not affect the backup just made.
void Manager::removeStaleParts(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    const Clock::time_point cutoff = clock_.Now() - kStalePart;
    for (const auto& entry : it) {
        std::error_code sec;
        if (entry.is_directory(sec) || !IsStalePart(entry.path().filename().string())) continue;
        Clock::time_point modified = ModTime(entry.path(), sec);
        if (sec || modified > cutoff) continue;
        if (!fs::remove(entry.path(), sec) && sec) {
            log_->Warn("删除残留的备份临时文件失败", {{"file", entry.path().string()}, {"error", SystemCause(entry.path(), sec)}});
        }
    }
}

// Lists the folder afresh and does not take runMu_, so it answers while a backup is running.
// Copies made before an upgrade share the automatic prefix and are counted; those made before a
// restore are not.
BackupStatus Manager::Status() const {
    BackupStatus s;
    auto listed = ListBackups(EffectiveDir(), kAutoPrefix);
    if (!listed.empty()) {
        s.LastAt = listed.front().at;
        s.LastFile = listed.front().path.string();
    }
    s.Count = static_cast<int64_t>(listed.size());
    s.Keep = kKeep;
    s.LastErr = errSnapshot();
    return s;
}

// Creates the folder if needed, so a successful check leaves it in place even if the setting is
// not saved afterwards.
tellam::Status Manager::ValidateDir(const std::string& raw) const {
    const std::string dir = base::TrimSpace(raw);
    if (dir.empty()) return Fail(ErrEmptyFolder);
    const fs::path path(dir);
    if (!path.is_absolute()) return Fail("自动备份的保存位置必须是绝对路径");
    if (auto st = platform::fs::EnsureDir(path, platform::fs::DirMode::Private); !st)
        return Fail(Error::Wrap("创建备份目录失败", st.error()));
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) return Fail(Error::Wrap("读取备份目录失败", SystemCause(path, ec)));
    if (!fs::is_directory(status)) return Fail("自动备份的保存位置不是文件夹");
    // Creating a real file also catches cases that permission bits do not show, such as a
    // read-only mount.
    auto probe = backup::MakeTempFile(path, ".tellam-write-test-", "");
    if (!probe) return Fail(Error::Wrap("备份目录不可写", probe.error()));
    probe->fd.Reset();
    fs::remove(probe->path, ec);
    return Ok();
}

// Makes a copy even when nothing changed since the last one. Without SQLite it succeeds and does
// nothing, so the upgrade can go on.
tellam::Status Manager::BackupBeforeUpgrade(std::stop_token) {
    if (!sqliteMode()) return Ok();
    // The caller's cancellation is not followed: an update must not start
    // from a half-written backup, and this one is short.
    std::lock_guard run(runMu_);
    const fs::path dir = EffectiveDir();
    if (dir.empty()) return Fail(ErrNoFolder);
    if (auto st = platform::fs::EnsureDir(dir, platform::fs::DirMode::Private); !st)
        return Fail(Error::Wrap("创建备份目录失败", st.error()));
    auto written = writeBackup({}, dir, kAutoPrefix);
    if (!written) return Fail(Error::Wrap("升级前备份失败", written.error()));
    log_->Info("升级前备份完成", {{"file", written->first.string()}, {"size", written->second}});
    setErr({});
    prune(dir);
    announce();
    return Ok();
}

// Calls restore only once a copy of the current data exists. runMu_ stays held until restore
// returns, so no check, move or other backup of this manager falls between the copy and the
// restored data.
Result<int64_t> Manager::RestoreWithSafetyCopy(const std::function<Result<int64_t>()>& restore) {
    std::lock_guard run(runMu_);
    std::optional<Error> lastFailure;
    bool saved = false;
    std::vector<fs::path> dirs{EffectiveDir()};
    // The default folder is a second chance when the chosen one fails, for example an unplugged
    // drive. If both are the same folder it is tried once.
    if (!defaultDir_.empty() && !SameFolder(dirs.front(), defaultDir_)) dirs.push_back(defaultDir_);
    for (const fs::path& dir : dirs) {
        if (dir.empty()) continue;
        if (auto st = platform::fs::EnsureDir(dir, platform::fs::DirMode::Private); !st) {
            lastFailure = Error::Wrap("创建备份目录失败", st.error());
            log_->Warn("恢复前备份当前数据失败", {{"dir", dir.string()}, {"error", *lastFailure}});
            continue;
        }
        auto written = writeBackup({}, dir, kBeforeRestorePrefix);
        if (!written) {
            lastFailure = written.error();
            log_->Warn("恢复前备份当前数据失败", {{"dir", dir.string()}, {"error", *lastFailure}});
            continue;
        }
        log_->Info("恢复前已备份当前数据", {{"file", written->first.string()}, {"size", written->second}});
        // Runs after the new copy is written, so that copy counts among those kept.
        pruneNamed(dir, kBeforeRestorePrefix, kKeepBeforeRestore);
        saved = true;
        break;
    }
    // With no folder to try there is no recorded failure, and the missing folder becomes the
    // cause.
    if (!saved) return Fail(Error::Wrap("恢复前备份当前数据失败", lastFailure ? *lastFailure : ErrNoFolder));
    return restore();
}

// Copies everything first and deletes the originals only when all copies succeeded, so a failure
// midway leaves the old folder complete. Returns how many files were copied; equal or empty
// folders and a missing old one give 0.
Result<int64_t> Manager::MoveBackups(const fs::path& oldDir, const fs::path& newDir) {
    if (oldDir.empty() || newDir.empty() || SameFolder(oldDir, newDir)) return 0;
    std::lock_guard run(runMu_);
    std::error_code ec;
    auto status = fs::status(oldDir, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return 0;
        return Fail(Error::Wrap("原备份位置不可访问", SystemCause(oldDir, ec)));
    }
    if (!fs::exists(status)) return 0;
    if (!fs::is_directory(status)) return Fail(fmt::format("原备份位置不是文件夹: {}", oldDir.string()));
    {
        // ListBackups reports an unreadable folder as empty, which would pass here for a move with
        // nothing to do. Opening it once brings the error out.
        fs::directory_iterator probe(oldDir, ec);
        if (ec) return Fail(Error::Wrap("读取原备份位置失败", SystemCause(oldDir, ec)));
    }
    if (auto st = platform::fs::EnsureDir(newDir, platform::fs::DirMode::Private); !st)
        return Fail(Error::Wrap("创建新的备份目录失败", st.error()));

    std::vector<backupFile> files = ListBackups(oldDir, kAutoPrefix);
    for (auto& f : ListBackups(oldDir, kBeforeRestorePrefix)) files.push_back(std::move(f));

    std::vector<std::pair<fs::path, fs::path>> copied;  // copiedFile: source, target
    // The list holds only targets this call created, so files that were already in the new folder
    // are not touched.
    auto rollBack = [&copied] {
        for (const auto& [from, to] : copied) {
            std::error_code rec;
            fs::remove(to, rec);
        }
    };
    int64_t skipped = 0;
    for (const backupFile& f : files) {
        const std::string name = f.path.filename().string();
        const fs::path target = newDir / name;
        std::error_code tec;
        // Looks at the link itself, so a dangling symbolic link also counts as an occupied name.
        auto targetStatus = fs::symlink_status(target, tec);
        if (!tec && fs::exists(targetStatus)) {
            ++skipped;
            continue;
        }
        // A free name may be reported as a "no such file" error, which is the normal case here;
        // other errors stop the move.
        if (tec && tec != std::errc::no_such_file_or_directory) {
            rollBack();
            return Fail(Error::Wrap(fmt::format("检查目标文件失败 {}", name), SystemCause(target, tec)));
        }
        backup::CopyStage stage;
        if (auto st = backup::CopyToNewFile(f.path, target, stage); !st) {
            rollBack();
            return Fail(Error::Wrap(fmt::format("迁移备份 {} 失败", name), st.error()));
        }
        copied.emplace_back(f.path, target);
    }
    for (const auto& [from, to] : copied) {
        std::error_code rec;
        // An original that cannot be deleted is only logged; its copy is complete and still counts
        // as moved.
        if (!fs::remove(from, rec) && rec) {
            log_->Warn("删除原位置的备份失败", {{"file", from.string()}, {"error", SystemCause(from, rec)}});
        }
    }
    if (skipped > 0) {
        log_->Warn("新的备份目录已存在同名备份，源文件保留在原位置", {{"dir", oldDir.string()}, {"count", skipped}});
    }
    // The new folder may now hold more than the limits allow, so both kinds are trimmed. Files
    // just moved can be among those deleted, and the returned count still includes them.
    prune(newDir);
    pruneNamed(newDir, kBeforeRestorePrefix, kKeepBeforeRestore);
    if (!copied.empty()) announce();
    return static_cast<int64_t>(copied.size());
}

std::shared_ptr<Manager> New(std::shared_ptr<logger::Logger> log, std::shared_ptr<config::Config> cfg,
                             std::shared_ptr<Copier> copier, const base::Clock& clock, Manager::Announce announce) {
    // Stays empty when there is no configuration folder; Apply then starts the task only if the
    // setting names a folder.
    fs::path defaultDir;
    if (!sysinfo::ConfigDir().empty()) defaultDir = sysinfo::DataDir() / "backups";
    return std::make_shared<Manager>(std::move(log), std::move(cfg), std::move(copier), std::move(defaultDir), clock,
                                     std::move(announce));
}

}  // namespace tellam::infra::autobackup
