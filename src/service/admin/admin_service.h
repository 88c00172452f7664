#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/admin.h"
#include "model/enums.h"
#include "repository/admin/admin_repository.h"
#include "service/admin/admin_records.h"

namespace tellam::service {

inline const Error ErrInvalidCredentials = Error::New("用户名或密码错误");
inline const Error ErrAccountInactive = Error::New("账号未启用");
inline const Error ErrAdminNotFound = Error::New("管理员不存在");
inline const Error ErrUsernameTaken = Error::New("用户名已存在");
// A deleted account keeps its user name (the unique index spans deleted rows).
inline const Error ErrUsernameHeldByDeleted = Error::New("该用户名属于已删除的账号，不能再次使用，请换一个用户名");
inline const Error ErrSelfOperation = Error::New("不能对当前登录的账号本身执行该操作");
inline const Error ErrSuperProtected = Error::New("内置超级管理员账号受保护，禁止该操作");
inline const Error ErrResetNeedsSuper = Error::New("只有内置超级管理员可以重置其它账号的密码");
inline const Error ErrResetOwnPassword = Error::New("不能重置自己的密码，请使用「修改密码」");
inline const Error ErrWrongOldPassword = Error::New("旧密码不正确");
inline const Error ErrSamePassword = Error::New("新密码不能与当前密码相同");

// The account 1 id: the built-in super account.
inline constexpr uint64_t kSuperAdminID = 1;

using AdminListQuery = repository::AdminQuery;
using AdminProfileInput = repository::AdminProfileUpdate;

// Whether an account still has to replace its initial password: the flag
// stays until the password changes, but the page's prompt is offered once.
bool NeedsPasswordChange(const model::Admin& a);

// The account as the pages see it.
AdminInfoResponse AdminInfo(const model::Admin& a);

// The account rules: login, hashing, the order of the list, and the
// protections of account 1 and of the operator's own account.
class AdminService {
public:
    explicit AdminService(std::shared_ptr<repository::AdminRepository> repo) : repo_(std::move(repo)) {}

    [[nodiscard]] Result<AdminLoginResult> Login(std::string_view username, std::string_view password) const;
    [[nodiscard]] Result<model::Admin> GetByID(uint64_t id) const;
    [[nodiscard]] Result<AdminInfoResponse> Info(uint64_t id) const;
    // Whether account 1 still waits for its first password, and its name;
    // an empty answer when there is no account 1 yet.
    [[nodiscard]] Result<LoginBootstrapResponse> LoginBootstrap(std::string storeName) const;
    // Recorded as created by `operatorID` (0: by nobody in particular).
    [[nodiscard]] Status Create(const AdminCreateRequest& in, uint64_t operatorID) const;
    [[nodiscard]] Result<AdminSuggestUsernamesResponse> SuggestUsernames(std::string_view keyword,
                                                                         int limit) const;
    [[nodiscard]] Result<AdminListResponse> List(const AdminListQuery& q) const;
    [[nodiscard]] Status Reorder(const std::vector<uint64_t>& ids) const;
    [[nodiscard]] Status UpdateRole(uint64_t target, const model::Role& role, uint64_t operatorID) const;
    [[nodiscard]] Status Delete(uint64_t target, uint64_t operatorID) const;
    [[nodiscard]] Status UpdateStatus(uint64_t target, const model::AdminStatus& status,
                                      uint64_t operatorID) const;
    [[nodiscard]] Status UpdateContactPermission(uint64_t target, bool allowed) const;
    [[nodiscard]] Status ChangePassword(uint64_t self, std::string_view oldPassword,
                                        std::string_view newPassword) const;
    [[nodiscard]] Status MarkFirstPasswordPrompted(uint64_t id) const;
    [[nodiscard]] Status ResetPassword(uint64_t target, std::string_view newPassword, uint64_t operatorID) const;
    [[nodiscard]] Status UpdateProfile(uint64_t self, const AdminProfileInput& in) const;

private:
    // The live account, ErrAdminNotFound when there is none.
    [[nodiscard]] Result<model::Admin> Existing(uint64_t id) const;
    // Exists, is not account 1, is not the operator: the checks in that order.
    [[nodiscard]] Status CheckProtected(uint64_t target, uint64_t operatorID) const;

    std::shared_ptr<repository::AdminRepository> repo_;
};

std::shared_ptr<AdminService> NewAdminService(std::shared_ptr<repository::AdminRepository> repo);

}  // namespace tellam::service
