#pragma once

// The requests and answers of the bound service "Admin", each declared once:
// its fields, JSON keys and (for requests) rules. The pages' types are
// generated from the same declarations.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/admin.h"
#include "model/enums.h"
#include "service/admin/admin_service.h"

namespace tellam::controller {

namespace vd = infra::validator;

// ---- requests ----
//
// An enumeration of a request starts empty, not at its column default: a
// request that leaves it out is told that it is required, or is not filtered
// by it.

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
    model::Role Role{""};
    model::AdminStatusFilter Status{""};

    static constexpr auto Schema() {
        using R = AdminListRequest;
        return vd::Record<R>(
            "AdminListRequest", vd::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            vd::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            vd::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            vd::Field("Role", &R::Role, "role", "omitempty,oneof", "角色"),
            vd::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"));
    }
};

struct AdminCreateRequest {
    std::string Username;
    std::string Password;
    std::string Nickname;
    std::string Phone;
    std::string Email;
    model::Role Role{""};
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
            vd::Field("Role", &R::Role, "role", "required,oneof", "角色"),
            vd::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"),
            vd::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

struct AdminUpdateRoleRequest {
    uint64_t AdminID = 0;
    model::Role Role{""};

    static constexpr auto Schema() {
        using R = AdminUpdateRoleRequest;
        return vd::Record<R>("AdminUpdateRoleRequest",
                            vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
                            vd::Field("Role", &R::Role, "role", "required,oneof", "角色"));
    }
};

struct AdminUpdateStatusRequest {
    uint64_t AdminID = 0;
    model::AdminStatus Status{""};

    static constexpr auto Schema() {
        using R = AdminUpdateStatusRequest;
        return vd::Record<R>("AdminUpdateStatusRequest",
                            vd::Field("AdminID", &R::AdminID, "adminId", "required", "管理员"),
                            vd::Field("Status", &R::Status, "status", "required,oneof", "状态"));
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

// ---- answers ----

// The service's login record, answered as it is.
using AdminLoginResponse = service::AdminLoginResult;

// Never carries a password: the initial one of account 1 stays in the program.
struct LoginBootstrapResponse {
    bool FirstLaunch = false;
    std::string Username;
    std::string StoreName;

    static constexpr auto Schema() {
        using R = LoginBootstrapResponse;
        return vd::Record<R>("LoginBootstrapResponse", vd::Field("FirstLaunch", &R::FirstLaunch, "firstLaunch"),
                             vd::Field("Username", &R::Username, "username"),
                             vd::Field("StoreName", &R::StoreName, "storeName"));
    }
};

struct AdminSuggestUsernamesResponse {
    std::vector<service::AdminUsernameOption> List;

    static constexpr auto Schema() {
        using R = AdminSuggestUsernamesResponse;
        return vd::Record<R>("AdminSuggestUsernamesResponse", vd::Field("List", &R::List, "list"));
    }
};

struct AdminInfoResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Username;
    std::string Nickname;
    std::string Phone;
    std::string Email;
    model::Role Role;
    model::AdminStatus Status;
    std::optional<std::chrono::system_clock::time_point> LastLoginAt;
    std::string LastLoginIP;
    std::string Remark;
    bool MustChangePassword = false;
    bool CanViewMemberContact = false;

    static AdminInfoResponse From(const model::Admin& a);

    static constexpr auto Schema() {
        using R = AdminInfoResponse;
        return vd::Record<R>(
            "AdminInfoResponse", vd::Field("ID", &R::ID, "id"), vd::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            vd::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), vd::Field("Username", &R::Username, "username"),
            vd::Field("Nickname", &R::Nickname, "nickname"), vd::Field("Phone", &R::Phone, "phone"),
            vd::Field("Email", &R::Email, "email"), vd::Field("Role", &R::Role, "role"),
            vd::Field("Status", &R::Status, "status"), vd::Field("LastLoginAt", &R::LastLoginAt, "lastLoginAt"),
            vd::Field("LastLoginIP", &R::LastLoginIP, "lastLoginIp"), vd::Field("Remark", &R::Remark, "remark"),
            vd::Field("MustChangePassword", &R::MustChangePassword, "mustChangePassword"),
            vd::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

struct AdminListResponse {
    int64_t Total = 0;
    std::vector<AdminInfoResponse> List;

    static constexpr auto Schema() {
        using R = AdminListResponse;
        return vd::Record<R>("AdminListResponse", vd::Field("Total", &R::Total, "total"),
                             vd::Field("List", &R::List, "list"));
    }
};

struct MobileTicketResponse {
    std::string URL;
    std::chrono::system_clock::time_point ExpiresAt{};

    static constexpr auto Schema() {
        using R = MobileTicketResponse;
        return vd::Record<R>("MobileTicketResponse", vd::Field("URL", &R::URL, "url"),
                             vd::Field("ExpiresAt", &R::ExpiresAt, "expiresAt"));
    }
};

}  // namespace tellam::controller
