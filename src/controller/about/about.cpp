/*
 * Serves the About and Contact calls and binds them by name. About looks up a path, turns a
 * missing one into its own error and hands the rest to the injected PathOpener; ShellPathOpener is
 * the one that goes through the running application. Contact checks the login before it asks for
 * its window.
 */
#include "controller/about/about.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/assert.h"
#include "controller/binding.h"
#include "service/desktop/not_ready.h"

namespace tellam::controller {

AboutController::AboutController(std::shared_ptr<const service::AboutService> about, PathOpener open)
    : about_(std::move(about)), open_(std::move(open)) {
    // Tests the member, since the parameter has already been moved from.
    TL_ASSERT(about_ != nullptr);
}

Result<AboutResponse> AboutController::Get() const { return about_->About(); }

Status AboutController::OpenDataDir() const {
    auto dir = about_->DataDir();
    if (dir.empty()) return Fail(ErrNoDataDir);
    return open_(dir);
}

Status AboutController::OpenLogFile() const {
    auto file = about_->LogFile();
    if (file.empty()) return Fail(ErrNoLogFile);
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) {
        // Either code means that nothing exists at that path, which gets its own error; other
        // failures keep the errno as their cause.
        if (errno == ENOENT || errno == ENOTDIR) return Fail(ErrLogFileNotYet);
        return Fail(Error::Wrap("读取日志文件失败", Error::FromErrno("stat", errno)));
    }
    return open_(file);
}

PathOpener ShellPathOpener(AppSource app) {
    return [app = std::move(app)](const std::filesystem::path& path) -> Status {
        // The application is looked up at each opening, not when the opener is built, so the
        // opener can be made before there is one.
        auto a = app ? app() : nullptr;
        if (!a) return Fail(service::ErrAppNotReady);
        Status result = Ok();
        // The lambda writes to the local `result` by reference, which relies on Invoke having
        // finished with it before returning.
        bool ran = a->Ui().Invoke([&] { result = a->GetOpener().OpenPath(path); });
        // Tested before `result`, which still holds Ok when the lambda did not run and would pass
        // for success.
        if (!ran) return Fail(service::ErrAppNotReady);
        if (!result) return Fail(Error::Wrap("打开失败", result.error()));
        return Ok();
    };
}

std::shared_ptr<AboutController> NewAbout(std::shared_ptr<const service::AboutService> about,
                                          PathOpener open) {
    return std::make_shared<AboutController>(std::move(about), std::move(open));
}

platform::shell::BoundService BindAbout(std::shared_ptr<AboutController> a) {
    platform::shell::BoundService s("About");
    BindMethod(s, "Get", a, &AboutController::Get);
    BindMethod(s, "OpenDataDir", a, &AboutController::OpenDataDir);
    BindMethod(s, "OpenLogFile", a, &AboutController::OpenLogFile);
    return s;
}

// `guard` must not be null, because OpenWindow dereferences it.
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
