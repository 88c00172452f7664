#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class MobileAccessController;
class SessionStore;
class TicketStore;
}
namespace tellam::infra::mobileweb {
class Server;
}

namespace tellam::app {

// Phone access: the phone web server, the phones' sessions and login
// tickets, the phone API's routes and the bound service "MobileAccess" of
// the settings window.
class MobileArea final : public AreaBase {
public:
    explicit MobileArea(Container& c) : c_(c) {}

    [[nodiscard]] Result<std::shared_ptr<controller::SessionStore>> Sessions();
    [[nodiscard]] Result<std::shared_ptr<controller::TicketStore>> Tickets();
    [[nodiscard]] Result<std::shared_ptr<infra::mobileweb::Server>> Server();
    [[nodiscard]] Result<std::shared_ptr<controller::MobileAccessController>> Access();

    // Start-up call "mobileweb.Apply": the server, brought to the settings.
    [[nodiscard]] Status ApplySettings();
    // Start-up call "mobile.BindRoutes": the phone API on the server.
    [[nodiscard]] Status BindRoutes();

    // Bound service "MobileAccess".
    controller::ServiceProvider MobileAccessProvider();

private:
    Container& c_;
    Lazy<controller::SessionStore> sessions_;
    Lazy<controller::TicketStore> tickets_;
    Lazy<infra::mobileweb::Server> server_;
    Lazy<controller::MobileAccessController> access_;
};

}  // namespace tellam::app
