#include "controller/about/about.h"

#include <sys/stat.h>

#include <cerrno>

#include "controller/binding.h"
#include "embedded/changelog.h"
#include "infra/sysinfo/cpu.h"
#include "infra/sysinfo/host.h"
#include "infra/sysinfo/paths.h"
#include "service/desktop/not_ready.h"
#include "tellam/build_info.h"
#include "tellam/support_info.h"

namespace tellam::controller {

namespace {

constexpr const char* kProductName = "禾岚会员管理系统";

std::string_view BuiltInChangelog() {
    const auto* f = embedded::kChangelog.Find("/changelog.json");
    return f ? f->data : std::string_view();
}

// The data folder, or empty when the configuration folder is unknown (the
// program then works in a relative folder that the file manager cannot be
// pointed at meaningfully).
std::filesystem::path DataDirOrEmpty() {
    auto config = infra::sysinfo::ConfigDir();
    return config.empty() ? std::filesystem::path() : config / "tellam";
}

}  // namespace

AboutController::AboutController(std::shared_ptr<infra::logger::Logger> log, std::string_view changelog, PathOpener open)
    : log_(log ? std::move(log) : infra::logger::NewDiscard()), open_(std::move(open)) {
    auto parsed = infra::changelog::Parse(changelog);
    if (!parsed) {
        log_->Error("内置更新日志加载失败", {{"error", parsed.error()}});
        return;
    }
    changelog_ = std::move(*parsed);
    if (auto st = infra::changelog::ValidateForVersion(changelog_, build::kVersion); !st) {
        log_->Warn("内置更新日志与当前版本不同步", {{"error", st.error()}});
    }
}

Result<AboutResponse> AboutController::Get() const {
    AboutResponse r;
    r.Product = {kProductName, kProductName, build::kVersion, "production"};
    auto host = infra::sysinfo::Host();
    auto cpu = infra::sysinfo::CPU();
    r.Runtime.OSName = host.OSName;
    r.Runtime.OSVersion = host.OSVersion;
    r.Runtime.Platform = "linux";
    r.Runtime.Arch = "amd64";
    r.Runtime.CPUModel = cpu.ModelName;
    r.Runtime.CPUCores = cpu.LogicalCount;
    r.Runtime.MemoryTotal = host.TotalMemory;
    r.Runtime.DataDir = DataDirOrEmpty().string();
    r.Runtime.LogFile = infra::sysinfo::LogFile().string();
    r.Changelog = changelog_;
    r.Support = {build::kSupportPhone, build::kSupportEmail, build::kSupportHours, build::kWebsiteURL, build::kHelpURL};
    return r;
}

Status AboutController::OpenDataDir() const {
    auto dir = DataDirOrEmpty();
    if (dir.empty()) return Fail(ErrNoDataDir);
    return open_(dir);
}

Status AboutController::OpenLogFile() const {
    auto file = infra::sysinfo::LogFile();
    if (file.empty()) return Fail(ErrNoLogFile);
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Fail(ErrLogFileNotYet);
        return Fail(Error::Wrap("读取日志文件失败", Error::FromErrno("stat", errno)));
    }
    return open_(file);
}

PathOpener ShellPathOpener(AppSource app) {
    return [app = std::move(app)](const std::filesystem::path& path) -> Status {
        auto a = app ? app() : nullptr;
        if (!a) return Fail(service::ErrAppNotReady);
        Status result = Ok();
        bool ran = a->Ui().Invoke([&] { result = a->GetOpener().OpenPath(path); });
        if (!ran) return Fail(service::ErrAppNotReady);
        if (!result) return Fail(Error::Wrap("打开失败", result.error()));
        return Ok();
    };
}

std::shared_ptr<AboutController> NewAbout(std::shared_ptr<infra::logger::Logger> log, std::string_view changelog,
                                          PathOpener open) {
    return std::make_shared<AboutController>(std::move(log), changelog, std::move(open));
}

std::shared_ptr<AboutController> NewAbout(std::shared_ptr<infra::logger::Logger> log, PathOpener open) {
    return NewAbout(std::move(log), BuiltInChangelog(), std::move(open));
}

platform::shell::BoundService BindAbout(std::shared_ptr<AboutController> a) {
    platform::shell::BoundService s("About");
    BindMethod(s, "Get", a, &AboutController::Get);
    BindMethod(s, "OpenDataDir", a, &AboutController::OpenDataDir);
    BindMethod(s, "OpenLogFile", a, &AboutController::OpenLogFile);
    return s;
}

ContactController::ContactController(std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows)
    : guard_(std::move(guard)), windows_(std::move(windows)) {}

Status ContactController::OpenWindow() const {
    TL_TRY(guard_->RequireLogin());
    return OpenThrough(windows_.get(), PopupRequest("contact", "/contact-support", "联系客服", {420, 560, 420, 560}, "contact"));
}

std::shared_ptr<ContactController> NewContact(std::shared_ptr<Guard> guard, std::shared_ptr<WindowOpener> windows) {
    return std::make_shared<ContactController>(std::move(guard), std::move(windows));
}

platform::shell::BoundService BindContact(std::shared_ptr<ContactController> c) {
    platform::shell::BoundService s("Contact");
    BindMethod(s, "OpenWindow", c, &ContactController::OpenWindow);
    return s;
}

}  // namespace tellam::controller
