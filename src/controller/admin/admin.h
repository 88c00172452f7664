#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/admin/admin_records.h"
#include "infra/logger/logger.h"
#include "infra/session/session_manager.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/admin/admin_service.h"
#include "service/admin/phone_login.h"
#include "service/store/store_service.h"

namespace tellam::controller {

namespace vd = infra::validator;

inline const Error ErrPhoneTicketManagerOnly = Error::New("只有店长可以生成手机登录二维码");
using service::ErrPhoneAccessOff;
using service::ErrPhoneNoAddress;
using service::ErrPhoneTicketInactive;
using service::ErrPhoneTicketSuperOnly;

// What a phone login code needs of phone access, implemented by the phone's
// controllers.
using service::PhoneServer;
using service::PhoneServerStatus;
using service::PhoneTicket;
using service::PhoneTicketStore;

struct AdminDeps {
    std::shared_ptr<service::AdminService> admins;
    std::shared_ptr<service::StoreService> stores;
    std::shared_ptr<infra::session::SessionManager> session;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const vd::Validator> validator;
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<Events> events;
    std::shared_ptr<PhoneServer> phoneServer;        // null: phone access never runs
    std::shared_ptr<PhoneTicketStore> phoneTickets;  // null: no tickets
    const base::Clock* clock = nullptr;  // the program's clock; required, must outlive the controller
};

// `Admin`: the login window, the account menu and the account screen. Keeps
// no state of its own; the login lives in the session manager.
class AdminController {
public:
    explicit AdminController(AdminDeps deps);

    [[nodiscard]] Result<LoginBootstrapResponse> GetLoginBootstrap() const;
    [[nodiscard]] Result<AdminSuggestUsernamesResponse> SuggestUsernames(const AdminSuggestUsernamesRequest& req) const;
    [[nodiscard]] Result<AdminLoginResponse> Login(const AdminLoginRequest& req) const;
    [[nodiscard]] Status Logout() const;
    [[nodiscard]] Result<AdminInfoResponse> GetInfo() const;
    [[nodiscard]] Status MarkFirstPasswordPrompted() const;
    [[nodiscard]] Status SkipFirstPasswordChange() const;
    [[nodiscard]] Status ChangePassword(const AdminChangePasswordRequest& req) const;
    [[nodiscard]] Status UpdateProfile(AdminUpdateProfileRequest req) const;
    [[nodiscard]] Result<AdminListResponse> List(AdminListRequest req) const;
    [[nodiscard]] Status Create(const AdminCreateRequest& req) const;
    [[nodiscard]] Status UpdateRole(const AdminUpdateRoleRequest& req) const;
    [[nodiscard]] Status UpdateStatus(const AdminUpdateStatusRequest& req) const;
    [[nodiscard]] Status UpdateContactPermission(const AdminUpdateContactPermissionRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t adminID) const;
    [[nodiscard]] Status Reorder(const AdminReorderRequest& req) const;
    [[nodiscard]] Status ResetPassword(const AdminResetPasswordRequest& req) const;
    [[nodiscard]] Result<MobileTicketResponse> IssueMobileLoginTicket(uint64_t adminID) const;

    // Restores the previous login when its account still exists and is
    // active; never fails.
    [[nodiscard]] Status ServiceStartup() const;
    [[nodiscard]] Status ServiceShutdown() const { return Ok(); }

private:
    std::chrono::system_clock::time_point Now() const;

    AdminDeps d_;
    service::PhoneTicketService phoneLogins_;
};

std::shared_ptr<AdminController> NewAdmin(AdminDeps deps);

// The bound service "Admin": every method above by its own name, and the
// session restore as its start-up hook (pages cannot call the hooks).
platform::shell::BoundService BindAdmin(std::shared_ptr<AdminController> admin);

}  // namespace tellam::controller
