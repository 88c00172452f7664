#pragma once

#include <memory>

#include "base/error.h"
#include "service/admin/phone_login.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/mobile/mobile_records.h"
#include "infra/config/config.h"
#include "infra/logger/logger.h"
#include "infra/mobileweb/server.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"

namespace tellam::controller {

using MobileSettings = infra::mobileweb::ServerStatus;

struct MobileAccessDeps {
    std::shared_ptr<infra::config::Config> cfg;
    std::shared_ptr<infra::mobileweb::Server> server;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<Events> events;
};

// The bound service "MobileAccess": the phone access section of the settings
// window. Any logged-in account may read and save it.
class MobileAccessController {
public:
    explicit MobileAccessController(MobileAccessDeps deps);

    [[nodiscard]] Result<MobileSettings> GetMobileSettings() const;
    // Writes the two settings, then brings the server to them. A failed
    // write is returned and the server is left as it was; a port that will
    // not open is no failure of the save: the answer says `running` false
    // and why in `lastError`.
    [[nodiscard]] Result<MobileSettings> SaveMobileSettings(const SaveMobileSettingsRequest& req) const;
    // The QR code of an address, for the pages to draw (the phone address of
    // this section, the login codes of the account screen).
    [[nodiscard]] Result<QRCodeResponse> GetQRCode(std::string text) const;

private:
    MobileAccessDeps d_;
};

std::shared_ptr<MobileAccessController> NewMobileAccess(MobileAccessDeps deps);

platform::shell::BoundService BindMobileAccess(std::shared_ptr<MobileAccessController> c);

// The phone web server as the account screen's QR code sees it.
std::shared_ptr<service::PhoneServer> NewPhoneServerPort(std::shared_ptr<infra::mobileweb::Server> server);

}  // namespace tellam::controller
