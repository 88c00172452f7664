/*
 * Puts the updater's manager and the update window behind one bound service for the pages. Calls
 * about the update itself pass straight to the manager, whose answers and errors go back
 * unchanged. Opening the window and consuming the notice answer Ok whatever happens below them.
 * Binding takes shared ownership of the controller, which in turn shares the manager and the
 * opener.
 */
#include "controller/updater/updater.h"

#include "controller/binding.h"

namespace tellam::controller {

UpdaterController::UpdaterController(std::shared_ptr<infra::updater::Manager> manager,
                                     std::shared_ptr<UpdateOpener> window)
    : manager_(std::move(manager)), window_(std::move(window)) {}

Result<infra::updater::State> UpdaterController::GetUpdateState() const { return manager_->GetState(); }

Result<std::optional<infra::updater::Release>> UpdaterController::CheckForUpdate() const {
    return manager_->CheckManual();
}

Result<bool> UpdaterController::DownloadUpdate() const { return manager_->Download(); }

Status UpdaterController::RestartUpdate() const { return manager_->Restart(); }

Status UpdaterController::OpenUpdateWindow() const {
    // Never fails the page: without an application there is no window to
    // open, and the window itself shows what went wrong.
    if (window_) Ignore(window_->OpenUpdateWindow(), "更新窗口打不开时页面无从处理");
    // Ok comes back even when the opener failed, since Ignore has taken that error. A caller
    // cannot learn from this result whether a window appeared.
    return Ok();
}

Status UpdaterController::ConsumeUpdateNotice() const {
    manager_->ConsumeUpdateNotice();
    return Ok();
}

std::shared_ptr<UpdaterController> NewUpdater(std::shared_ptr<infra::updater::Manager> manager,
                                              std::shared_ptr<UpdateOpener> window) {
    return std::make_shared<UpdaterController>(std::move(manager), std::move(window));
}

// Registers the methods under their C++ names. The strings are separate from the method pointers,
// so renaming a method does not rename what the service offers.
platform::shell::BoundService BindUpdater(std::shared_ptr<UpdaterController> u) {
    platform::shell::BoundService s("Updater");
    BindMethod(s, "GetUpdateState", u, &UpdaterController::GetUpdateState);
    BindMethod(s, "CheckForUpdate", u, &UpdaterController::CheckForUpdate);
    BindMethod(s, "DownloadUpdate", u, &UpdaterController::DownloadUpdate);
    BindMethod(s, "RestartUpdate", u, &UpdaterController::RestartUpdate);
    BindMethod(s, "OpenUpdateWindow", u, &UpdaterController::OpenUpdateWindow);
    BindMethod(s, "ConsumeUpdateNotice", u, &UpdaterController::ConsumeUpdateNotice);
    return s;
}

}  // namespace tellam::controller
