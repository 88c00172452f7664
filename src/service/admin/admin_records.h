#pragma once

// The answers of the accounts: what the login window, the account menu and
// the account screen read (and later the phone API), and the new account
// the service takes as the screen sends it, each declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/admin/admin_repository.h"

namespace tellam::service {

using repository::AdminUsernameOption;

// A new account. Its role starts empty, not at the column default, so a
// request that leaves it out is told that it is required.
struct AdminCreateRequest {
    std::string Username;
    std::string Password;  // plain; hashed before it is stored
    std::string Nickname;
    std::string Phone;
    std::string Email;
    model::Role Role{""};
    std::string Remark;
    std::optional<bool> CanViewMemberContact;  // absent: managers may, cashiers may not

    static constexpr auto Schema() {
        using R = AdminCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "AdminCreateRequest",
            v::Field("Username", &R::Username, "username", "required,min=3,max=20", "用户名"),
            v::Field("Password", &R::Password, "password", "required,min=6,max=20", "密码"),
            v::Field("Nickname", &R::Nickname, "nickname", "omitempty,max=50", "昵称"),
            v::Field("Phone", &R::Phone, "phone", "omitempty,phone", "手机号"),
            v::Field("Email", &R::Email, "email", "omitempty,email,max=100", "邮箱"),
            v::Field("Role", &R::Role, "role", "required,oneof", "角色"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"),
            v::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

// What a successful login reports; the login window receives it as it is.
struct AdminLoginResult {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;
    model::Role Role;
    model::AdminStatus Status;
    bool MustChangePassword = false;

    static constexpr auto Schema() {
        using R = AdminLoginResult;
        namespace v = infra::validator;
        return v::Record<R>("AdminLoginResult", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Role", &R::Role, "role"),
                            v::Field("Status", &R::Status, "status"),
                            v::Field("MustChangePassword", &R::MustChangePassword, "mustChangePassword"));
    }
};

// Never carries a password: the initial one of account 1 stays in the program.
struct LoginBootstrapResponse {
    bool FirstLaunch = false;
    std::string Username;
    std::string StoreName;

    static constexpr auto Schema() {
        using R = LoginBootstrapResponse;
        namespace v = infra::validator;
        return v::Record<R>("LoginBootstrapResponse", v::Field("FirstLaunch", &R::FirstLaunch, "firstLaunch"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("StoreName", &R::StoreName, "storeName"));
    }
};

struct AdminSuggestUsernamesResponse {
    std::vector<AdminUsernameOption> List;

    static constexpr auto Schema() {
        using R = AdminSuggestUsernamesResponse;
        namespace v = infra::validator;
        return v::Record<R>("AdminSuggestUsernamesResponse", v::Field("List", &R::List, "list"));
    }
};

// One account as the pages see it: never its password hash, its restore
// token or its place in the list.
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

    static constexpr auto Schema() {
        using R = AdminInfoResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "AdminInfoResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Username", &R::Username, "username"),
            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"),
            v::Field("Email", &R::Email, "email"), v::Field("Role", &R::Role, "role"),
            v::Field("Status", &R::Status, "status"), v::Field("LastLoginAt", &R::LastLoginAt, "lastLoginAt"),
            v::Field("LastLoginIP", &R::LastLoginIP, "lastLoginIp"), v::Field("Remark", &R::Remark, "remark"),
            v::Field("MustChangePassword", &R::MustChangePassword, "mustChangePassword"),
            v::Field("CanViewMemberContact", &R::CanViewMemberContact, "canViewMemberContact"));
    }
};

struct AdminListResponse {
    int64_t Total = 0;
    std::vector<AdminInfoResponse> List;

    static constexpr auto Schema() {
        using R = AdminListResponse;
        namespace v = infra::validator;
        return v::Record<R>("AdminListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// A phone login code's address and how long it holds.
struct MobileTicketResponse {
    std::string URL;
    std::chrono::system_clock::time_point ExpiresAt{};

    static constexpr auto Schema() {
        using R = MobileTicketResponse;
        namespace v = infra::validator;
        return v::Record<R>("MobileTicketResponse", v::Field("URL", &R::URL, "url"),
                            v::Field("ExpiresAt", &R::ExpiresAt, "expiresAt"));
    }
};

}  // namespace tellam::service
