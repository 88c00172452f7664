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
#include "controller/admin/phone_login.h"
#include "infra/logger/logger.h"
#include "infra/session/manager.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/admin/admin_service.h"
#include "service/store/store_service.h"

namespace tellam::controller {

namespace vd = infra::validator;

inline const Error ErrPhoneTicketManagerOnly = Error::New("只有店长可以生成手机登录二维码");
inline const Error ErrPhoneAccessOff = Error::New("请先在「设置 > 手机访问」中开启手机访问");
inline const Error ErrPhoneNoAddress = Error::New("未找到局域网地址，请检查电脑的网络连接");
inline const Error ErrPhoneTicketInactive = Error::New("该账号未启用，不能生成登录二维码");

// ---- requests ----

struct AdminLoginRequest {
    std::string Username;
    std::string Password;

    static constexpr auto Schema() {
        using R = AdminLoginRequest;
        return vd::Record<R>("AdminLoginRequest",
                            vd::Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
                            vd::Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"));
    }
};

struct AdminSuggestUsernamesRequest {
    std::string Keyword;

    static constexpr auto Schema() {
        using R = AdminSuggestUsernamesRequest;
        return vd::Record<R>("AdminSuggestUsernamesRequest", vd::Field("Keyword", &R::Keyword, "keyword"));
    }
};

struct AdminListRequest {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;
    std::string Role;
    std::string Status;

    static constexpr auto Schema() {
        using R = AdminListRequest;
        return vd::Record<R>(
            "AdminListRequest", vd::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            vd::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            vd::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            vd::Field("Role", &R::Role, "role", "omitempty,oneof=manager cashier", "角色"),
            vd::Field("Status", &R::Status, "status", "omitempty,oneof=active inactive locked", "状态"));
    }
};

struct AdminCreateRequest {
    std::string Username;
    std::string Password;
    std::string Nickname;
    std::string Phone;
    std::string Email;
    std::string Role;
    std::string Remark;
    std::optional<bool> CanViewMemberContact;

    static constexpr auto Schema() {
        using R = AdminCreateRequest;
        return vd::Record<R>(
            "AdminCreateRequest",
            vd::Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
            vd::Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"),
            vd::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
            vd::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
            vd::Field("Email", &R::Email, "email", "omitempty,email,max=100", "邮箱"),
            vd::Field("Role", &R::Role, "role", "required,oneof=manager cashier", "角色"),
            vd::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"),
            vd::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

struct AdminUpdateRoleRequest {
    uint64_t AdminID = 0;
    std::string Role;

    static constexpr auto Schema() {
        using R = AdminUpdateRoleRequest;
        return vd::Record<R>("AdminUpdateRoleRequest",
                            vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
                            vd::Field("Role", &R::Role, "role", "required,oneof=manager cashier", "角色"));
    }
};

struct AdminUpdateStatusRequest {
    uint64_t AdminID = 0;
    std::string Status;

    static constexpr auto Schema() {
        using R = AdminUpdateStatusRequest;
        return vd::Record<R>("AdminUpdateStatusRequest",
                            vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
                            vd::Field("Status", &R::Status, "status", "required,oneof=active inactive", "状态"));
    }
};

struct AdminUpdateContactPermissionRequest {
    uint64_t AdminID = 0;
    bool CanViewMemberContact = false;

    static constexpr auto Schema() {
        using R = AdminUpdateContactPermissionRequest;
        return vd::Record<R>("AdminUpdateContactPermissionRequest",
                            vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
                            vd::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

struct AdminResetPasswordRequest {
    uint64_t AdminID = 0;
    std::string NewPassword;

    static constexpr auto Schema() {
        using R = AdminResetPasswordRequest;
        return vd::Record<R>(
            "AdminResetPasswordRequest", vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
            vd::Field("NewPassword", &R::NewPassword, "newPassword", "required,min=6,max=20", "新密码"));
    }
};

struct AdminReorderRequest {
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = AdminReorderRequest;
        return vd::Record<R>("AdminReorderRequest",
                            vd::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct AdminChangePasswordRequest {
    std::string OldPassword;
    std::string NewPassword;

    static constexpr auto Schema() {
        using R = AdminChangePasswordRequest;
        return vd::Record<R>(
            "AdminChangePasswordRequest",
            vd::Field("OldPassword", &R::OldPassword, "oldPassword", "required", "旧密码"),
            vd::Field("NewPassword", &R::NewPassword, "newPassword", "required,min=6,max=20", "新密码"));
    }
};

struct AdminUpdateProfileRequest {
    std::string Nickname;
    std::string Phone;
    std::string Email;

    static constexpr auto Schema() {
        using R = AdminUpdateProfileRequest;
        return vd::Record<R>("AdminUpdateProfileRequest",
                            vd::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
                            vd::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
                            vd::Field("Email", &R::Email, "email", "omitempty,email,max=100", "邮箱"));
    }
};

// ---- responses ----

struct AdminLoginResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;
    std::string Role;
    std::string Status;
    bool MustChangePassword = false;
};
void to_json(nlohmann::json& j, const AdminLoginResponse& r);

// Never carries a password: the initial one of account 1 stays in the program.
struct LoginBootstrapResponse {
    bool FirstLaunch = false;
    std::string Username;
    std::string StoreName;
};
void to_json(nlohmann::json& j, const LoginBootstrapResponse& r);

struct AdminSuggestUsernamesResponse {
    std::vector<service::AdminUsernameOption> List;
};
void to_json(nlohmann::json& j, const AdminSuggestUsernamesResponse& r);

struct AdminInfoResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Username;
    std::string Nickname;
    std::string Phone;
    std::string Email;
    std::string Role;
    std::string Status;
    std::optional<std::chrono::system_clock::time_point> LastLoginAt;
    std::string LastLoginIP;
    std::string Remark;
    bool MustChangePassword = false;
    bool CanViewMemberContact = false;

    static AdminInfoResponse From(const model::Admin& a);
};
void to_json(nlohmann::json& j, const AdminInfoResponse& r);

struct AdminListResponse {
    int64_t Total = 0;
    std::vector<AdminInfoResponse> List;
};
void to_json(nlohmann::json& j, const AdminListResponse& r);

struct MobileTicketResponse {
    std::string URL;
    std::chrono::system_clock::time_point ExpiresAt{};
};
void to_json(nlohmann::json& j, const MobileTicketResponse& r);

// ---- the bound service ----

struct AdminDeps {
    std::shared_ptr<service::AdminService> admins;
    std::shared_ptr<service::StoreService> stores;
    std::shared_ptr<infra::session::Manager> session;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const vd::Validator> validator;
    std::shared_ptr<infra::logger::Logger> log;
    std::shared_ptr<Events> events;
    std::shared_ptr<PhoneServer> phoneServer;
    std::shared_ptr<PhoneTicketStore> phoneTickets;
    const base::Clock* clock = &base::SystemClock();  // must outlive the service
};

// `Admin`: the login window, the account menu and the account screen. Keeps
// no state of its own; the login lives in the session manager.
class Admin {
public:
    explicit Admin(AdminDeps deps);

    [[nodiscard]] Result<LoginBootstrapResponse> GetLoginBootstrap() const;
    [[nodiscard]] Result<AdminSuggestUsernamesResponse> SuggestUsernames(const AdminSuggestUsernamesRequest& req) const;
    [[nodiscard]] Result<AdminLoginResponse> Login(const AdminLoginRequest& req) const;
    [[nodiscard]] Status Logout() const;
    [[nodiscard]] Result<AdminInfoResponse> GetInfo() const;
    [[nodiscard]] Status MarkFirstPasswordPrompted() const;
    [[nodiscard]] Status SkipFirstPasswordChange() const;
    [[nodiscard]] Status ChangePassword(const AdminChangePasswordRequest& req) const;
    [[nodiscard]] Status UpdateProfile(const AdminUpdateProfileRequest& req) const;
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
};

std::shared_ptr<Admin> NewAdmin(AdminDeps deps);

// The bound service "Admin": every method above by its own name, and the
// session restore as its start-up hook (pages cannot call the hooks).
platform::shell::BoundService BindAdmin(std::shared_ptr<Admin> admin);

}  // namespace tellam::controller
