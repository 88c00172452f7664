/*
 * Settles which reseller identity an installation carries, weighing the one on disk against the
 * one built in. New gathers the file path and the built-in identity; Bind then has to be called,
 * and runs TryBind to adopt the file, create it, or move a damaged one aside. The outcome passes
 * through Set, which changes identity and flags together under mu_, while the getters read them
 * under a shared lock. Before Bind, Current gives a default identity.
 */
#include "infra/distribution/distribution_manager.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "infra/distribution/build_identity.h"
#include "infra/distribution/install_file.h"
#include "infra/sysinfo/paths.h"
#include "platform/fs/atomic_file.h"
#include "tellam/build_info.h"

namespace tellam::infra::distribution {
namespace {

namespace fs = platform::fs;

const Error ErrFileExists = Error::New("分销员绑定文件已存在");

// The system's own error under an atomic-write failure, so that each step's
// message carries it once.
const Error& RootCause(const Error& err) { return err.Cause() ? *err.Cause() : err; }

// Gives the message for the step at which an atomic write stopped. Rename and None share the last
// text, so a failure without a recorded stage still gets a message.
const char* WriteStepText(fs::WriteStage stage) {
    switch (stage) {
        case fs::WriteStage::Create:
            return "创建临时绑定文件失败";
        case fs::WriteStage::Write:
            return "写入临时绑定文件失败";
        case fs::WriteStage::Sync:
            return "刷盘分销员绑定失败";
        case fs::WriteStage::Close:
            return "关闭临时绑定文件失败";
        case fs::WriteStage::Rename:
        case fs::WriteStage::None:
            break;
    }
    return "替换分销员绑定文件失败";
}

// Local time as 20240501-102030.123456, the suffix of a quarantined file.
std::string BackupStamp(std::chrono::system_clock::time_point t) {
    time_t secs = std::chrono::system_clock::to_time_t(t);
    struct tm tm{};
    localtime_r(&secs, &tm);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() % 1000000;
    // The remainder takes the sign of the count, so a time before 1970 can give a negative one:
    // -250000 becomes 750000, which still fits the six digits.
    if (micros < 0) micros += 1000000;
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}.{:06}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
}

}  // namespace

// A null logger is replaced here, so the other methods use log_ without checking it.
DistributionManager::DistributionManager(std::shared_ptr<logger::Logger> log, std::filesystem::path file, Info build, std::string version,
                 const base::Clock& clock)
    : log_(log ? std::move(log) : logger::NewDiscard()),
      file_(std::move(file)),
      build_(std::move(build)),
      version_(std::move(version)),
      clock_(clock) {}

void DistributionManager::Bind() {
    if (auto st = TryBind(); !st) log_->Warn("分销员身份绑定未完成", {{"error", st.error()}});
}

// Each path calls Set before it returns, so the getters have a settled state even when the result
// is an error.
Status DistributionManager::TryBind() {
    if (file_.empty()) {
        Set(build_, false, false);
        if (build_.Code.empty()) return Ok();
        return Fail("配置目录不可用，分销员身份仅保留在内存");
    }
    auto bytes = fs::ReadFile(file_);
    if (!bytes) {
        // Only a file that does not exist counts as a first start. After any other read error the
        // file may still hold a valid binding, so it is neither replaced nor quarantined.
        if (fs::IsNotFound(bytes.error())) {
            if (build_.Code.empty()) {
                Set(Info{}, false, false);
                return Ok();
            }
            return BindBuildIdentity();
        }
        Set(build_, false, false);
        return Fail(Error::Wrap("读取分销员绑定文件失败（保留原文件，下次启动重试）", bytes.error()));
    }
    // A file that decodes but carries no code is treated as damaged, just like one that does not
    // decode.
    if (auto info = DecodeInstallFile(*bytes); info && !info->Code.empty()) {
        // Only the codes are compared; a different name or attribute is no mismatch, and neither
        // is a build without a code.
        bool mismatch = !build_.Code.empty() && build_.Code != info->Code;
        Set(*info, true, mismatch);
        if (mismatch) {
            log_->Warn("本地分销员绑定与安装包内嵌身份不一致，保留本地绑定",
                       {{"file", file_.string()}, {"boundCode", info->Code}, {"buildCode", build_.Code}});
        }
        return Ok();
    }
    // The damaged file has to be moved away first, because Write refuses to work while anything
    // exists at file_.
    if (auto st = Quarantine(); !st) {
        Set(build_, false, false);
        return Fail(Error::Wrap("隔离损坏的分销员绑定文件失败，拒绝覆盖原文件", st.error()));
    }
    if (!build_.Code.empty()) return BindBuildIdentity();
    Set(Info{}, false, false);
    return Fail("分销员绑定文件损坏，且当前安装包无内嵌身份");
}

// On success memory holds the stamped copy that went to disk; on failure it holds build_ as it was
// given.
Status DistributionManager::BindBuildIdentity() {
    Info written;
    if (auto st = Write(build_, written); !st) {
        Set(build_, false, false);
        return st;
    }
    Set(written, true, false);
    return Ok();
}

Status DistributionManager::Write(const Info& identity, Info& written) {
    written = identity;
    written.BoundAt = LocalZoned(clock_.Now());
    written.BoundVersion = version_;
    const std::string bytes = EncodeInstallFile(written);

    struct stat st{};
    // lstat also finds a dangling link, which then counts as an existing file. ENOENT is the one
    // error that lets the write go on, and it covers a missing parent folder too, which is created
    // next.
    if (::lstat(file_.c_str(), &st) == 0) return Fail(ErrFileExists);
    if (errno != ENOENT) return Fail(Error::FromErrno("检查分销员绑定文件失败", errno));

    if (auto made = fs::EnsureDir(file_.parent_path()); !made)
        return Fail(Error::Wrap("创建配置目录失败", made.error()));

    fs::WriteStage failed = fs::WriteStage::None;
    if (auto created = fs::CreateFileAtomic(file_, bytes, fs::FileMode::Private, failed); !created) {
        // Another start bound the installation meanwhile: its file stands.
        if (fs::IsAlreadyExists(created.error())) return Fail(ErrFileExists);
        return Fail(Error::Wrap(WriteStepText(failed), RootCause(created.error())));
    }
    return Ok();
}

// Appends to the file name, giving for example "install.bak-20240501-102030.123456" in the same
// folder. The rename keeps the damaged bytes as they were and frees the original path.
Status DistributionManager::Quarantine() {
    std::filesystem::path backup = file_;
    backup += ".bak-" + BackupStamp(clock_.Now());
    if (std::rename(file_.c_str(), backup.c_str()) != 0)
        return Fail(Error::FromErrno("重命名 " + file_.string() + " 失败", errno));
    log_->Warn("分销员绑定文件损坏，已隔离", {{"file", file_.string()}, {"backup", backup.string()}});
    return Ok();
}

// One exclusive lock covers the three fields, but each getter locks on its own, so two getter
// calls can still see the states before and after a Set.
void DistributionManager::Set(const Info& identity, bool persisted, bool mismatch) {
    std::unique_lock lock(mu_);
    current_ = identity;
    persisted_ = persisted;
    mismatch_ = mismatch;
}

Info DistributionManager::Current() const {
    std::shared_lock lock(mu_);
    return current_;
}

Info DistributionManager::Build() const {
    std::shared_lock lock(mu_);
    return build_;
}

// Says only that there is a code; an identity held in memory alone is bound but not persisted.
bool DistributionManager::Bound() const {
    std::shared_lock lock(mu_);
    return !current_.Code.empty();
}

bool DistributionManager::Persisted() const {
    std::shared_lock lock(mu_);
    return persisted_;
}

bool DistributionManager::Mismatch() const {
    std::shared_lock lock(mu_);
    return mismatch_;
}

std::shared_ptr<DistributionManager> New(std::shared_ptr<logger::Logger> log, const base::Clock& clock) {
    if (!log) log = logger::NewDiscard();
    std::filesystem::path file;
    // An empty folder leaves `file` empty, which TryBind takes as memory only.
    if (auto dir = sysinfo::ConfigDir(); dir.empty()) {
        log->Warn("解析用户配置目录失败，分销员身份将仅保留在内存");
    } else {
        file = dir / "tellam" / "install";
    }
    Info build;
    if (auto parsed = ParseBuildIdentity(build::kDistribution); parsed) {
        build = std::move(*parsed);
    } else {
        log->Warn("内嵌分销员身份无法解析，按无内嵌身份处理", {{"error", parsed.error()}});
    }
    return std::make_shared<DistributionManager>(log, std::move(file), std::move(build), build::kVersion, clock);
}

}  // namespace tellam::infra::distribution
