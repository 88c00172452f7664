/*
 * Assembles the About answer from build constants, host information and the release notes. The
 * notes are parsed and checked once in the constructor and copied into each answer, while host and
 * processor details are asked for again on every call to About. Problems with the notes are only
 * logged, so the service is still usable without them.
 */
#include "service/about/about_service.h"

#include "embedded/changelog.h"
#include "infra/sysinfo/cpu.h"
#include "infra/sysinfo/host.h"
#include "infra/sysinfo/paths.h"
#include "tellam/build_info.h"
#include "tellam/support_info.h"

namespace tellam::service {

namespace {

constexpr const char* kProductName = "禾岚会员管理系统";

// Gives an empty text when the file is not embedded.
std::string_view BuiltInChangelog() {
    const auto* f = embedded::kChangelog.Find("/changelog.json");
    return f ? f->data : std::string_view();
}

}  // namespace

// A null logger is replaced by one that discards, so the code below can log without checking.
AboutService::AboutService(std::shared_ptr<infra::logger::Logger> log, std::string_view changelog)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()) {
    auto parsed = infra::changelog::Parse(changelog);
    if (!parsed) {
        log_->Error("内置更新日志加载失败", {{"error", parsed.error()}});
        return;
    }
    changelog_ = std::move(*parsed);
    // A mismatch with the program's version only warns; the parsed entries are kept and shown.
    if (auto st = infra::changelog::ValidateForVersion(changelog_, build::kVersion); !st) {
        log_->Warn("内置更新日志与当前版本不同步", {{"error", st.error()}});
    }
}

AboutResponse AboutService::About() const {
    auto host = infra::sysinfo::Host();
    auto cpu = infra::sysinfo::CPU();
    // The inner braces fill the records by position, and the product name doubles as the
    // description.
    return {
        .Product = {kProductName, kProductName, build::kVersion, "production"},
        .Runtime = {host.OSName, host.OSVersion, "linux", "amd64", cpu.ModelName, cpu.LogicalCount,
                    host.TotalMemory, DataDir().string(), LogFile().string()},
        .Changelog = changelog_,
        .Support = {build::kSupportPhone, build::kSupportEmail, build::kSupportHours, build::kWebsiteURL,
                    build::kHelpURL},
    };
}

std::filesystem::path AboutService::DataDir() const {
    auto config = infra::sysinfo::ConfigDir();
    // Joining an empty path with "tellam" would give a relative folder, hence the check.
    return config.empty() ? std::filesystem::path() : config / "tellam";
}

std::filesystem::path AboutService::LogFile() const { return infra::sysinfo::LogFile(); }

std::shared_ptr<AboutService> NewAboutService(std::shared_ptr<infra::logger::Logger> log,
                                              std::string_view changelog) {
    return std::make_shared<AboutService>(std::move(log), changelog);
}

std::shared_ptr<AboutService> NewAboutService(std::shared_ptr<infra::logger::Logger> log) {
    return NewAboutService(std::move(log), BuiltInChangelog());
}

}  // namespace tellam::service
