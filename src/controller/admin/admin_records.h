#pragma once

// The requests and answers of the bound service "Admin", each declared once:
// its fields, JSON keys and (for requests) rules. The pages' types are
// generated from the same declarations.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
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

// The list and the profile are decoded into the repository's own records,
// a new account into the service's request.
using AdminListRequest = service::AdminListQuery;
using AdminUpdateProfileRequest = service::AdminProfileInput;
using service::AdminCreateRequest;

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

// ---- answers: the service's records, answered as they are ----

using service::AdminInfoResponse;
using service::AdminListResponse;
using service::AdminSuggestUsernamesResponse;
using service::LoginBootstrapResponse;
using service::MobileTicketResponse;
using AdminLoginResponse = service::AdminLoginResult;

}  // namespace tellam::controller
