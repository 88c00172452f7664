/*
 * Keeps one append-only crash file open for the process and writes panic records to it one at a
 * time. Install opens the file, writes the start header and passes the raw descriptor to the
 * fatal-error report; WritePanic then adds records until the quota is used up. The fatal-error
 * report writes to the same descriptor without taking this mutex, so closing has to detach it
 * first.
 */
#include "infra/crashlog/crash_file.h"

#include <unistd.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "infra/crashlog/fatal_report.h"
#include "infra/logger/logger.h"
#include "platform/fs/append_file.h"

namespace tellam::infra::crashlog {
namespace {

std::string Now() { return logger::FormatTimeRFC3339(base::SystemClock().Now()); }

}  // namespace

CrashFile& CrashFile::Default() {
    // Never destroyed: tasks and the fatal-error report may still use it while
    // static objects are torn down at exit.
    static CrashFile* instance = new CrashFile();
    return *instance;
}

CrashFile::~CrashFile() {
    std::lock_guard lock(mu_);
    CloseLocked();
}

Status CrashFile::Install(const std::filesystem::path& log_file, std::string_view version) {
    std::lock_guard lock(mu_);
    // An empty path has an empty parent, which would put crash.log in the working directory.
    if (log_file.empty()) return Fail("无法解析日志目录，崩溃日志不可用");
    const std::filesystem::path dir = log_file.parent_path();
    if (auto st = platform::fs::EnsureDir(dir); !st) return Fail(Error::Wrap("创建崩溃日志目录失败", st.error()));

    const std::filesystem::path path = dir / "crash.log";
    auto opened = platform::fs::OpenForAppend(path, platform::fs::FileMode::Private);
    if (!opened) return Fail(Error::Wrap("打开崩溃日志失败", opened.error()));
    platform::fs::UniqueFd fd = std::move(*opened);

    const std::string header = fmt::format("=== 应用启动 {} pid={} version={} ===\n", Now(), ::getpid(), version);
    if (auto st = platform::fs::WriteAll(fd.Get(), header); !st) {
        return Fail(Error::Wrap("写入崩溃日志表头失败", st.error()));
    }
    // Registered after the header is written, so a fatal report follows it in the file. Every
    // failure up to here returns before fd_ and path_ change, so those of an earlier installation
    // stay.
    if (auto st = InstallFatalReport(fd.Get()); !st) {
        return Fail(Error::Wrap("注册崩溃输出失败", st.error()));
    }
    // A second installation replaces the first file; the count stays, as it
    // belongs to the process.
    fd_ = std::move(fd);
    path_ = path;
    return Ok();
}

std::filesystem::path CrashFile::Path() const {
    std::lock_guard lock(mu_);
    return path_;
}

void CrashFile::WritePanic(std::string_view task, const Error& err, std::string_view stack) {
    std::lock_guard lock(mu_);
    if (!fd_) return;
    std::string text;
    // Calls 1 to 50 raise the count from 0 to 50 and write records, call 51 writes the closing
    // line and sets 51, later calls return. The count moves before the write, so a failed write
    // still uses up a slot.
    if (count_ < kMaxRecords) {
        ++count_;
        text = fmt::format("=== RECOVERED PANIC {} task={} pid={} error={} ===\n{}\n", Now(), task, ::getpid(),
                           err.LogText(), stack);
    } else if (count_ == kMaxRecords) {
        ++count_;
        text = fmt::format("=== 本进程已拦截 {} 次 panic，后续不再写入本文件（每次仍记录于 app.log）===\n",
                           kMaxRecords);
    } else {
        return;
    }
    Ignore(platform::fs::WriteAll(fd_.Get(), text), "崩溃日志写不进去时只剩日志可报");
}

void CrashFile::ResetForTesting() {
    std::lock_guard lock(mu_);
    CloseLocked();
    path_.clear();
    count_ = 0;
}

void CrashFile::CloseLocked() {
    if (!fd_) return;
    // In the other order, a crash between the two steps would write to a closed descriptor or to
    // another file that got the same number.
    DetachFatalReport();
    fd_.Reset();
}

}  // namespace tellam::infra::crashlog
