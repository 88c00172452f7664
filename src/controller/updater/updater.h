#pragma once

#include <memory>
#include <optional>

#include "base/error.h"
#include "controller/openers.h"
#include "infra/updater/manager.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

// The bound service "Updater": the update state and its four actions, for
// the update window, the main window's update button, the settings screen
// and the message centre. No method needs a login: the update window is
// reachable from the login window's menu too.
class UpdaterController {
public:
    UpdaterController(std::shared_ptr<infra::updater::Manager> manager, std::shared_ptr<UpdateOpener> window);

    Result<infra::updater::State> GetUpdateState() const;
    Result<std::optional<infra::updater::Release>> CheckForUpdate() const;
    Result<bool> DownloadUpdate() const;
    Status RestartUpdate() const;
    Status OpenUpdateWindow() const;
    Status ConsumeUpdateNotice() const;

private:
    std::shared_ptr<infra::updater::Manager> manager_;
    std::shared_ptr<UpdateOpener> window_;
};

std::shared_ptr<UpdaterController> NewUpdater(std::shared_ptr<infra::updater::Manager> manager,
                                              std::shared_ptr<UpdateOpener> window);

platform::shell::BoundService BindUpdater(std::shared_ptr<UpdaterController> u);

}  // namespace tellam::controller
