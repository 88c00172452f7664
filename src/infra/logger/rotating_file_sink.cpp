/*
 * Appends records to a log file, renames it to a time-stamped backup when the next record would
 * pass the size limit, and tidies the backups on a worker thread. Writers hold mu_, which covers
 * the open file and its size; the worker's flags are under worker_mu_. Opening or rotating takes
 * worker_mu_ while mu_ is held, and the worker never takes mu_, so the two cannot deadlock and
 * writers do not wait for compression. Cleanup finds backups by parsing their names, so naming and
 * parsing must change together.
 */
#include "infra/logger/rotating_file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/signal_stack.h"
#include "platform/fs/append_file.h"
#include "platform/fs/atomic_file.h"

namespace tellam::infra::logger {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr std::string_view kGzExt = ".gz";
// "YYYY-MM-DDTHH-MM-SS.mmm"
constexpr size_t kStampLen = 23;
// About 273 years, which still fits when counted back from today on a 64-bit nanosecond clock.
constexpr int kMaxAgeDays = 100000;

// Gives a fixed-width text such as "2024-05-01T10-20-30.123", with dashes in the time where colons
// would be usual. ParseStamp relies on exactly this layout.
std::string FormatStamp(Clock::time_point t, bool local) {
    using namespace std::chrono;
    // floor rounds down even before 1970, so the milliseconds stay between 0 and 999 and fill
    // three digits.
    auto secs = floor<seconds>(t);
    auto ms = duration_cast<milliseconds>(t - secs).count();
    time_t tt = Clock::to_time_t(secs);
    struct tm tm{};
    if (local) {
        localtime_r(&tt, &tm);
    } else {
        gmtime_r(&tt, &tm);
    }
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H-%M-%S", &tm);
    return fmt::format("{}.{:03}", buf, ms);
}

// Reverses FormatStamp and needs the same `local` value, or the times shift by the zone offset.
// nullopt means the name has another form, and Cleanup then leaves that file alone.
std::optional<Clock::time_point> ParseStamp(std::string_view s, bool local) {
    if (s.size() != kStampLen) return std::nullopt;
    // Digits everywhere except the fixed separators.
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16 || i == 19;
        if (sep) {
            char want = i == 10 ? 'T' : (i == 19 ? '.' : '-');
            if (c != want) return std::nullopt;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    auto num = [&](size_t pos, size_t len) {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    struct tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(5, 2) - 1;
    tm.tm_mday = num(8, 2);
    tm.tm_hour = num(11, 2);
    tm.tm_min = num(14, 2);
    tm.tm_sec = num(17, 2);
    // Lets mktime work out whether daylight saving applied at that local time.
    tm.tm_isdst = -1;
    int ms = num(20, 3);
    if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60) {
        return std::nullopt;
    }
    time_t tt = local ? mktime(&tm) : timegm(&tm);
    return Clock::from_time_t(tt) + std::chrono::milliseconds(ms);
}

// Writes `src` gzipped to "<src>.gz" (through a temporary name, so a broken
// pass never leaves a truncated archive under the final name), with the
// source's mode, then deletes `src`.
void Compress(const fs::path& src) {
    platform::fs::UniqueFd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return;
    struct stat st{};
    // Used for the archive as well, so compressing does not change who can read the log; 0600 is
    // the fallback when the mode cannot be read.
    mode_t mode = ::fstat(in.Get(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    fs::path dst = src;
    dst += kGzExt;
    fs::path tmp = dst;
    tmp += ".tmp";
    // O_TRUNC lets a temporary file left by an interrupted pass be reused.
    platform::fs::UniqueFd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!out) return;
    ::fchmod(out.Get(), mode);
    bool ok = false;
    // gzclose closes its descriptor; keep our own to flush the data to disk.
    platform::fs::UniqueFd gzfd(::dup(out.Get()));
    if (gzFile gz = gzfd ? gzdopen(gzfd.Get(), "wb") : nullptr) {
        (void)gzfd.Release();  // gzclose owns it now
        ok = true;
        char buf[64 * 1024];
        for (;;) {
            ssize_t n = ::read(in.Get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (gzwrite(gz, buf, static_cast<unsigned>(n)) != static_cast<int>(n)) {
                ok = false;
                break;
            }
        }
        // gzclose writes the remaining compressed data and the trailer, so its result counts and
        // it must run before fsync. `out` still reaches the same open file, because dup shares it.
        if (gzclose(gz) != Z_OK) ok = false;
    }
    if (ok && ::fsync(out.Get()) != 0) ok = false;
    if (out.Close() != 0) ok = false;
    // The source goes only once the finished archive has its final name; after a failure it stays
    // for a later pass.
    if (ok && ::rename(tmp.c_str(), dst.c_str()) == 0) {
        ::unlink(src.c_str());
    } else {
        ::unlink(tmp.c_str());
    }
}

}  // namespace

RotatingFileSink::RotatingFileSink(fs::path path, Options options)
    : path_(std::move(path)), options_(std::move(options)) {}

// stop_ is set under the mutex so the worker cannot miss it between testing its condition and
// going to sleep. The join then waits for a pass in progress, which still uses this object.
RotatingFileSink::~RotatingFileSink() {
    {
        std::lock_guard lock(worker_mu_);
        stop_ = true;
    }
    worker_cv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void RotatingFileSink::Write(Level, std::string_view line) {
    std::string record;
    record.reserve(line.size() + 1);
    record.append(line);
    record.push_back('\n');
    // Append has released mu_ by the time the failure is reported. That matters because the report
    // may be logged through this same sink and enter Write again on this thread.
    Ignore(Append(record), "写不进日志文件的记录只能丢掉");
}

Status RotatingFileSink::Append(std::string_view record) {
    const int64_t limit = options_.maxSizeBytes;
    const auto len = static_cast<int64_t>(record.size());
    // A record longer than the limit would not fit even an empty file, so it is refused before any
    // rotation.
    if (limit > 0 && len > limit) {
        return Fail(fmt::format("日志记录长度 {} 字节超过单个日志文件的上限 {} 字节", len, limit));
    }
    std::lock_guard lock(mu_);
    if (!fd_) TL_CHECK(OpenLocked());
    // A file may fill up exactly: with a limit of 100 and 90 bytes used, a record of 10 still goes
    // in, while one of 11 rotates first.
    if (limit > 0 && size_ + len > limit) TL_CHECK(RotateLocked());
    if (auto st = platform::fs::WriteAll(fd_.Get(), record); !st) return Fail(Error::Wrap("写入日志文件失败", st.error()));
    size_ += len;
    return Ok();
}

// Expects mu_ to be held. The members change only after every step has succeeded, so a failure
// leaves fd_ empty and the next record tries again.
Status RotatingFileSink::OpenLocked() {
    if (path_.has_parent_path()) {
        if (auto st = platform::fs::EnsureDir(path_.parent_path()); !st) {
            return Fail(Error::Wrap("创建日志目录失败", st.error()));
        }
    }
    auto opened = platform::fs::OpenForAppend(path_, platform::fs::FileMode::Private);
    if (!opened) return Fail(Error::Wrap("打开日志文件失败", opened.error()));
    platform::fs::UniqueFd fd = std::move(*opened);
    struct stat st{};
    if (::fstat(fd.Get(), &st) != 0) return Fail(Error::FromErrno("读取日志文件信息失败", errno));
    fd_ = std::move(fd);
    // The file may already hold records from an earlier run, and they count towards the limit.
    size_ = st.st_size;
    ScheduleCleanup();
    return Ok();
}

std::filesystem::path RotatingFileSink::BackupNameLocked() const {
    auto now = options_.clock->Now();
    const std::string stem = path_.stem().string() + "-";
    const std::string ext = path_.extension().string();
    // Two rotations within one millisecond would otherwise overwrite the
    // first backup; step forward to the next free name instead.
    for (;;) {
        fs::path name = path_.parent_path() / (stem + FormatStamp(now, options_.localtime) + ext);
        fs::path gz = name;
        gz += kGzExt;
        std::error_code ec;
        // The archive name is tested too, since compression removes the plain file. If .123 is
        // taken in either form, .124 is tried next.
        if (!fs::exists(name, ec) && !fs::exists(gz, ec)) return name;
        now += std::chrono::milliseconds(1);
    }
}

// Expects mu_ held and fd_ open. Renaming comes first because the descriptor follows the file: if
// it fails, the sink still has its open log. If creating the new file fails, fd_ is empty and the
// next Append goes through OpenLocked.
Status RotatingFileSink::RotateLocked() {
    struct stat st{};
    mode_t mode = ::fstat(fd_.Get(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    const fs::path backup = BackupNameLocked();
    if (::rename(path_.c_str(), backup.c_str()) != 0) {
        return Fail(Error::FromErrno("轮转日志文件失败", errno));
    }
    fd_.Reset();
    size_ = 0;
    platform::fs::UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!fd) return Fail(Error::FromErrno("创建新日志文件失败", errno));
    ::fchmod(fd.Get(), mode);
    fd_ = std::move(fd);
    ScheduleCleanup();
    return Ok();
}

// Starts the worker on first use. pending_ is a single flag, so several requests made during one
// pass lead to just one more.
void RotatingFileSink::ScheduleCleanup() {
    std::lock_guard lock(worker_mu_);
    pending_ = true;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] {
                base::UseSignalStack();
                CleanupLoop();
            });
        } catch (const std::system_error&) {
            // Without a thread the clean-up waits for the next rotation.
            pending_ = false;
            return;
        }
    }
    worker_cv_.notify_all();
}

void RotatingFileSink::CleanupLoop() {
    std::unique_lock lock(worker_mu_);
    for (;;) {
        worker_cv_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) break;
        // Cleared before the pass, not after, so that a rotation during Cleanup sets it again and
        // gets its own pass.
        pending_ = false;
        running_ = true;
        // Released for the slow part; otherwise ScheduleCleanup, and with it the writer, would
        // block until compression ends.
        lock.unlock();
        Cleanup();
        lock.lock();
        running_ = false;
        worker_cv_.notify_all();
    }
    // Stopping takes precedence over a pending request, so both flags are cleared to let a
    // WaitIdle caller return.
    running_ = false;
    pending_ = false;
    worker_cv_.notify_all();
}

void RotatingFileSink::WaitIdle() {
    std::unique_lock lock(worker_mu_);
    // Both flags are needed: pending_ drops when a pass begins, and running_ rises under the same
    // lock, so no gap looks idle.
    worker_cv_.wait(lock, [this] { return !pending_ && !running_; });
}

void RotatingFileSink::Cleanup() const {
    const bool want_prune = options_.maxBackups > 0 || options_.maxAgeDays > 0;
    if (!want_prune && !options_.compress) return;

    // The plain file and the archive of one moment share an entry and count as one backup.
    struct Backup {
        std::optional<fs::path> plain;
        std::optional<fs::path> gz;
    };
    const std::string prefix = path_.stem().string() + "-";
    const std::string ext = path_.extension().string();
    const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    // Newest first.
    std::map<Clock::time_point, Backup, std::greater<>> backups;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // The active file is not matched: "app.log" lacks the dash of "app-". From
        // "app-2024-05-01T10-20-30.123.log.gz" the steps below strip prefix, ".gz" and ".log",
        // leaving the 23-character stamp.
        if (!name.starts_with(prefix)) continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        bool gz = false;
        if (rest.ends_with(kGzExt)) {
            gz = true;
            rest.remove_suffix(kGzExt.size());
        }
        if (!rest.ends_with(ext)) continue;
        rest.remove_suffix(ext.size());
        auto when = ParseStamp(rest, options_.localtime);
        if (!when) continue;
        (gz ? backups[*when].gz : backups[*when].plain) = it->path();
    }

    // An age beyond any file's possible life is no limit (and would overflow
    // the clock's range below).
    const bool age_limit = options_.maxAgeDays > 0 && options_.maxAgeDays <= kMaxAgeDays;
    const auto cutoff = options_.clock->Now() -
                        std::chrono::hours(24) * (age_limit ? options_.maxAgeDays : 0);
    int kept = 0;
    for (const auto& [when, b] : backups) {
        // The map runs from newest to oldest, so `kept` counts the newer survivors. With
        // maxBackups 2 and five backups, the first two raise it to 2 and the other three are
        // deleted. A limit of 0 switches its test off.
        bool remove = (options_.maxBackups > 0 && kept >= options_.maxBackups) ||
                      (age_limit && when < cutoff);
        if (remove) {
            if (b.plain) fs::remove(*b.plain, ec);
            if (b.gz) fs::remove(*b.gz, ec);
            continue;
        }
        ++kept;
        // A plain copy beside an archive means an earlier pass was cut short:
        // the plain copy is the whole one, so compress it again.
        if (options_.compress && b.plain) Compress(*b.plain);
    }
}

}  // namespace tellam::infra::logger
