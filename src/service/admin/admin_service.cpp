/*
 * Puts the account rules between the callers and the repository: methods check who is acting on
 * whom, hash passwords where one is set, and only then write. The class holds nothing but the
 * repository pointer, so what one call leaves for the next lies in the account rows. Lookups go
 * through Existing, which turns an absent row into ErrAdminNotFound, while repository failures
 * pass through unchanged. Accounts leave for the pages through AdminInfo, and both it and Login
 * take the password prompt from NeedsPasswordChange.
 */
#include "service/admin/admin_service.h"

#include <set>

#include "infra/password/password.h"
#include "model/enums.h"

namespace tellam::service {

using model::Admin;

namespace {

// bcrypt reads at most 72 bytes; a longer password would be cut silently and
// its tail would never count, so it is refused instead.
constexpr size_t kBcryptMaxBytes = 72;

// The limit counts bytes, not characters: 24 Chinese characters of three bytes each make 72 and
// pass, 25 make 75 and are refused. Both failures carry the same leading text, so a caller sees
// one kind of error with its cause behind it.
Result<std::string> Hash(std::string_view plain) {
    if (plain.size() > kBcryptMaxBytes) {
        return Fail(Error::Wrap("加密密码失败", Error::New("密码长度超过 72 字节")));
    }
    auto hash = infra::password::HashPassword(plain);
    if (!hash) return Fail(Error::Wrap("加密密码失败", hash.error()));
    return std::move(*hash);
}

}  // namespace

// With the flag set and no prompt recorded this is true; once MarkFirstPasswordPrompted has run it
// is false, although MustChangePassword is still set in the row.
bool NeedsPasswordChange(const Admin& a) { return a.MustChangePassword && !a.FirstPasswordPrompted; }

// The initialisers must stay in the order in which AdminInfoResponse declares its fields.
// MustChangePassword is the one value not copied: the pages get the answer of NeedsPasswordChange,
// not the stored flag.
AdminInfoResponse AdminInfo(const Admin& a) {
    return AdminInfoResponse{
        .ID = a.ID,
        .CreatedAt = a.CreatedAt,
        .UpdatedAt = a.UpdatedAt,
        .Username = a.Username,
        .Nickname = a.Nickname,
        .Phone = a.Phone,
        .Email = a.Email,
        .Role = a.Role,
        .Status = a.Status,
        .LastLoginAt = a.LastLoginAt,
        .LastLoginIP = a.LastLoginIP,
        .Remark = a.Remark,
        .MustChangePassword = NeedsPasswordChange(a),
        .CanViewMemberContact = a.CanViewMemberContact,
    };
}

Result<Admin> AdminService::Existing(uint64_t id) const {
    auto found = TL_TRY(repo_->FindByID(id));
    if (!found) return Fail(ErrAdminNotFound);
    return std::move(*found);
}

// An unknown name and a wrong password give the same error, and a deleted account counts as
// unknown. Only a caller who knows the password learns that the account is inactive.
Result<AdminLoginResult> AdminService::Login(std::string_view username, std::string_view password) const {
    auto found = TL_TRY(repo_->FindByUsername(username));
    if (!found) return Fail(ErrInvalidCredentials);
    // The password is checked before the status, so a wrong password never
    // tells whether the account exists but is switched off.
    if (!infra::password::VerifyPassword(found->Password, password)) return Fail(ErrInvalidCredentials);
    if (found->Status != model::AdminStatus::kActive) return Fail(ErrAccountInactive);
    // Filled by position, so the order must follow the fields of AdminLoginResult; Username and
    // Nickname are both strings and would swap without a compile error.
    return AdminLoginResult{found->ID,   found->Username, found->Nickname,
                            found->Role, found->Status,   NeedsPasswordChange(*found)};
}

Result<Admin> AdminService::GetByID(uint64_t id) const { return Existing(id); }

Result<AdminInfoResponse> AdminService::Info(uint64_t id) const { return AdminInfo(TL_TRY(Existing(id))); }

// FirstLaunch is the stored flag itself, not NeedsPasswordChange, so it stays true after the
// prompt was shown and until the password changes. Without account 1 the store name is dropped
// too.
Result<LoginBootstrapResponse> AdminService::LoginBootstrap(std::string storeName) const {
    auto super = TL_TRY(repo_->FindByID(kSuperAdminID));
    if (!super) return LoginBootstrapResponse{};
    return LoginBootstrapResponse{super->MustChangePassword, super->Username, std::move(storeName)};
}

Status AdminService::Create(const AdminCreateRequest& in, uint64_t operatorID) const {
    // Live accounts are asked first. A name that passes this but is still in use belongs to a
    // deleted row, which is what the second error tells the user.
    if (TL_TRY(repo_->FindByUsername(in.Username))) return Fail(ErrUsernameTaken);
    if (TL_TRY(repo_->UsernameInUse(in.Username))) return Fail(ErrUsernameHeldByDeleted);
    Admin a;
    // Hashing is slow by design, so it waits until the name is known to be free.
    a.Password = TL_TRY(Hash(in.Password));
    a.Sort = TL_TRY(repo_->NextSort());
    // An explicit choice wins over the role: a manager sent with false gets false, a manager
    // without the field gets true, a cashier without it gets false.
    a.CanViewMemberContact = in.CanViewMemberContact.value_or(in.Role == model::Role::kManager);
    a.Username = in.Username;
    a.Nickname = in.Nickname;
    a.Phone = in.Phone;
    a.Email = in.Email;
    a.Role = in.Role;
    a.Remark = in.Remark;
    a.Status = model::AdminStatus(model::AdminStatus::kActive);
    a.MustChangePassword = false;
    a.FirstPasswordPrompted = false;
    // With operator 0 the creator stays unset instead of pointing to an account 0.
    if (operatorID != 0) a.AdminID = operatorID;
    return repo_->Create(a);
}

Result<AdminSuggestUsernamesResponse> AdminService::SuggestUsernames(std::string_view keyword, int limit) const {
    // No keyword or no room for results is an empty success, not an error, and the repository is
    // not asked.
    if (keyword.empty() || limit <= 0) return AdminSuggestUsernamesResponse{};
    return AdminSuggestUsernamesResponse{TL_TRY(repo_->SuggestUsernames(keyword, limit))};
}

Result<AdminListResponse> AdminService::List(const AdminListQuery& q) const {
    auto page = TL_TRY(repo_->List(q));
    AdminListResponse out{page.Total, {}};
    out.List.reserve(page.Rows.size());
    for (const auto& a : page.Rows) out.List.push_back(AdminInfo(a));
    return out;
}

// Checks the whole list before the one write, so a refused list leaves the stored order as it was.
Status AdminService::Reorder(const std::vector<uint64_t>& ids) const {
    if (ids.empty()) return Fail("排序列表不能为空");
    std::set<uint64_t> seen;
    for (uint64_t id : ids) {
        if (id == 0) return Fail("管理员ID不能为空");
        if (!seen.insert(id).second) return Fail("管理员ID重复");
    }
    auto found = TL_TRY(repo_->FindByIDs(ids));
    // Comparing counts works only because duplicates were refused above: {a, b, a} could find two
    // rows for three ids and be reported as a missing account.
    if (found.size() < ids.size()) return Fail(ErrAdminNotFound);
    return repo_->Reorder(ids);
}

// Existence comes first, so an unknown id is reported as such. Account 1 acting on itself matches
// both later rules and gets ErrSuperProtected.
Status AdminService::CheckProtected(uint64_t target, uint64_t operatorID) const {
    TL_TRY(Existing(target));
    if (target == kSuperAdminID) return Fail(ErrSuperProtected);
    if (target == operatorID) return Fail(ErrSelfOperation);
    return Ok();
}

Status AdminService::UpdateRole(uint64_t target, const model::Role& role, uint64_t operatorID) const {
    TL_TRY(Existing(target));
    // Account 1 may be given any role: its rights come from being account 1,
    // which every manager check honours whatever its role says.
    if (target == operatorID) return Fail(ErrSelfOperation);
    return repo_->UpdateRole(target, role);
}

Status AdminService::UpdateStatus(uint64_t target, const model::AdminStatus& status, uint64_t operatorID) const {
    TL_CHECK(CheckProtected(target, operatorID));
    return repo_->UpdateStatus(target, status);
}

Status AdminService::Delete(uint64_t target, uint64_t operatorID) const {
    TL_CHECK(CheckProtected(target, operatorID));
    // Only a failure matters here; the value that a successful delete returns is dropped.
    TL_TRY(repo_->Delete(target));
    return Ok();
}

// Takes no operator, so neither the rule on account 1 nor the one on the own account applies.
Status AdminService::UpdateContactPermission(uint64_t target, bool allowed) const {
    TL_TRY(Existing(target));
    return repo_->UpdateContactPermission(target, allowed);
}

Status AdminService::ChangePassword(uint64_t self, std::string_view oldPassword,
                                    std::string_view newPassword) const {
    auto a = TL_TRY(Existing(self));
    if (!infra::password::VerifyPassword(a.Password, oldPassword)) return Fail(ErrWrongOldPassword);
    // Plain texts can be compared because the old one has just been verified against the stored
    // hash. Two bcrypt hashes of the same password differ by their salt and would not show it.
    if (newPassword == oldPassword) return Fail(ErrSamePassword);
    auto hash = TL_TRY(Hash(newPassword));
    return repo_->UpdatePassword(self, hash);
}

Status AdminService::MarkFirstPasswordPrompted(uint64_t id) const { return repo_->MarkFirstPasswordPrompted(id); }

// The operator is known to be account 1 after the first check, so target 1 can only mean its own
// password. That one goes through ChangePassword, which asks for the old password.
Status AdminService::ResetPassword(uint64_t target, std::string_view newPassword, uint64_t operatorID) const {
    if (operatorID != kSuperAdminID) return Fail(ErrResetNeedsSuper);
    if (target == kSuperAdminID) return Fail(ErrResetOwnPassword);
    TL_TRY(Existing(target));
    auto hash = TL_TRY(Hash(newPassword));
    return repo_->ResetPassword(target, hash);
}

Status AdminService::UpdateProfile(uint64_t self, const AdminProfileInput& in) const {
    TL_TRY(Existing(self));
    return repo_->UpdateProfile(self, in);
}

std::shared_ptr<AdminService> NewAdminService(std::shared_ptr<repository::AdminRepository> repo) {
    return std::make_shared<AdminService>(std::move(repo));
}

}  // namespace tellam::service
