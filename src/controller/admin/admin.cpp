/*
 * Turns calls from the login window and the account pages into calls on the account service. A
 * protected method first asks the guard, then checks the request's rules, and returns at the first
 * failure, so the service is not reached by a refused request. Login writes the session that the
 * guard later relies on, Logout clears it, and ServiceStartup brings a restored one into line with
 * the stored account. BindAdmin publishes the methods to the pages by name.
 */
#include "controller/admin/admin.h"

#include "base/assert.h"
#include "base/validation_error.h"
#include "controller/binding.h"
#include "base/text.h"
#include "infra/validator/checks.h"
#include "model/enums.h"
#include "base/time_text.h"

namespace tellam::controller {

using base::TrimSpace;

using infra::session::Session;

namespace {

constexpr int kSuggestLimit = 8;
// Counted in characters after trimming: 20 are still looked up, 21 get an empty list.
constexpr size_t kSuggestMaxChars = 20;

}  // namespace

// phoneLogins_ copies its parts out of d_, so d_ must stay declared before it in the class. It is
// built before the body below runs and therefore does not see the defaults set there.
AdminController::AdminController(AdminDeps deps)
    : d_(std::move(deps)), phoneLogins_(d_.admins, d_.phoneServer, d_.phoneTickets) {
    TL_ASSERT(d_.clock != nullptr);
    if (!d_.log) d_.log = infra::logger::NewDiscard();
    if (!d_.events) d_.events = std::make_shared<Events>();
}

std::chrono::system_clock::time_point AdminController::Now() const {
    return d_.clock->Now();
}

Result<LoginBootstrapResponse> AdminController::GetLoginBootstrap() const {
    // The login window works without the shop's name.
    auto store = d_.stores->Get();
    return d_.admins->LoginBootstrap(store ? store->Name : std::string());
}

// Needs no login. A blank or overlong keyword is answered with an empty list, not an error; "
// zed_ " is looked up as "zed_".
Result<AdminSuggestUsernamesResponse> AdminController::SuggestUsernames(const AdminSuggestUsernamesRequest& req) const {
    TL_CHECK(d_.validator->Validate(req));
    std::string keyword = TrimSpace(req.Keyword);
    if (keyword.empty() || infra::validator::checks::CharCount(keyword) > kSuggestMaxChars)
        return AdminSuggestUsernamesResponse{};
    return d_.admins->SuggestUsernames(keyword, kSuggestLimit);
}

// A request that breaks the rules returns before any event. Every error of the account service, a
// wrong password or another, emits "authentication-failed" with the time as text and leaves the
// session as it was.
Result<AdminLoginResponse> AdminController::Login(const AdminLoginRequest& req) const {
    TL_CHECK(d_.validator->Validate(req));
    auto login = d_.admins->Login(req.Username, req.Password);
    if (!login) {
        d_.events->Emit("authentication-failed", base::FormatTimeText(Now()));
        return Fail(login.error());
    }
    // Copied before the result is moved out at the end. The role is only a snapshot from this
    // moment; ServiceStartup compares it with the account again.
    Session s{login->ID, login->Username, login->Nickname, login->Role.str(), Now()};
    // A session that could not be written still holds for this run; the
    // manager has logged why.
    Ignore(d_.session->Set(s), "会话文件写不进去时本次运行仍然登录");
    return std::move(*login);
}

// Logging out twice is an error: the second call fails at the guard.
Status AdminController::Logout() const {
    TL_TRY(d_.guard->RequireLogin());
    return d_.session->Clear();
}

// Takes the account from the session, as the other methods on one's own account do, so a page
// cannot name somebody else's.
Result<AdminInfoResponse> AdminController::GetInfo() const {
    auto s = TL_TRY(d_.guard->RequireLogin());
    return d_.admins->Info(s.AdminID);
}

Status AdminController::MarkFirstPasswordPrompted() const {
    auto s = TL_TRY(d_.guard->RequireLogin());
    auto a = TL_TRY(d_.admins->GetByID(s.AdminID));
    // Nothing is due, or the prompt is already recorded: repeating the call succeeds without a
    // write.
    if (!a.MustChangePassword || a.FirstPasswordPrompted) return Ok();
    return d_.admins->MarkFirstPasswordPrompted(a.ID);
}

// Unlike MarkFirstPasswordPrompted it does not look at FirstPasswordPrompted, so each skip is
// logged while the account still has MustChangePassword.
Status AdminController::SkipFirstPasswordChange() const {
    auto s = TL_TRY(d_.guard->RequireLogin());
    auto a = TL_TRY(d_.admins->GetByID(s.AdminID));
    if (!a.MustChangePassword) return Ok();
    d_.log->Warn("首次登录引导改密被跳过（未修改默认密码）", {{"admin_id", a.ID}, {"username", a.Username}});
    return d_.admins->MarkFirstPasswordPrompted(a.ID);
}

Status AdminController::ChangePassword(const AdminChangePasswordRequest& req) const {
    auto s = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    auto st = d_.admins->ChangePassword(s.AdminID, req.OldPassword, req.NewPassword);
    if (!st) {
        // These two errors belong to one input each, so they are tied to its JSON key for the page
        // to show there. The keys must match those in AdminChangePasswordRequest; other errors
        // pass through unchanged.
        const Error& e = st.error();
        if (e.Is(service::ErrWrongOldPassword)) return Fail(base::SingleFieldError("oldPassword", e.Text()));
        if (e.Is(service::ErrSamePassword)) return Fail(base::SingleFieldError("newPassword", e.Text()));
    }
    return st;
}

// Taken by value so that it can be trimmed. The rules see the text as sent, the service gets it
// trimmed: " 店主 " is stored as "店主".
Status AdminController::UpdateProfile(AdminUpdateProfileRequest req) const {
    auto s = TL_TRY(d_.guard->RequireLogin());
    TL_CHECK(d_.validator->Validate(req));
    req.Nickname = TrimSpace(req.Nickname);
    req.Phone = TrimSpace(req.Phone);
    req.Email = TrimSpace(req.Email);
    return d_.admins->UpdateProfile(s.AdminID, req);
}

Result<AdminListResponse> AdminController::List(AdminListRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    // Must come before the check, so that the rules judge page 1 and not 0.
    if (req.Page == 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    req.Keyword = TrimSpace(req.Keyword);
    return d_.admins->List(req);
}

Status AdminController::Create(const AdminCreateRequest& req) const {
    auto op = TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // The operator's ID is stored with the new account as its creator.
    return d_.admins->Create(req, op.ID);
}

Status AdminController::UpdateRole(const AdminUpdateRoleRequest& req) const {
    auto op = TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    return d_.admins->UpdateRole(req.AdminID, req.Role, op.ID);
}

Status AdminController::UpdateStatus(const AdminUpdateStatusRequest& req) const {
    auto op = TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    return d_.admins->UpdateStatus(req.AdminID, req.Status, op.ID);
}

Status AdminController::UpdateContactPermission(const AdminUpdateContactPermissionRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    return d_.admins->UpdateContactPermission(req.AdminID, req.CanViewMemberContact);
}

Status AdminController::Delete(uint64_t adminID) const {
    auto op = TL_TRY(d_.guard->RequireManager());
    // A bare number has no schema with a "required" rule, so zero is refused by hand, after the
    // guard like any other rule.
    if (adminID == 0) return Fail("管理员ID不能为空");
    return d_.admins->Delete(adminID, op.ID);
}

Status AdminController::Reorder(const AdminReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // IDs is an optional; its "required" rule is what makes this dereference valid, so the check
    // above must stay in front.
    return d_.admins->Reorder(*req.IDs);
}

Status AdminController::ResetPassword(const AdminResetPasswordRequest& req) const {
    auto op = TL_TRY(d_.guard->RequireSuper(service::ErrResetNeedsSuper));
    TL_CHECK(d_.validator->Validate(req));
    return d_.admins->ResetPassword(req.AdminID, req.NewPassword, op.ID);
}

Result<MobileTicketResponse> AdminController::IssueMobileLoginTicket(uint64_t adminID) const {
    auto op = TL_TRY(d_.guard->RequireManager(ErrPhoneTicketManagerOnly));
    auto ticket = TL_TRY(phoneLogins_.Issue(adminID, op.ID));
    // Logged only once a ticket exists. The URL carries the ticket that logs the phone in, so keep
    // it out of these fields.
    d_.log->Info("签发手机端登录二维码", {{"adminId", adminID},
                                          {"operator", op.Username},
                                          {"expiresAt", base::FormatTimeText(ticket.ExpiresAt)}});
    return ticket;
}

// Every path answers Ok, so a doubtful session never stops the program from starting. A missing or
// inactive account drops the login, while a failed read keeps it; the guard still reads the
// account on later calls.
Status AdminController::ServiceStartup() const {
    auto restored = d_.session->Restore();
    if (!restored) return Ok();
    auto a = d_.admins->GetByID(restored->AdminID);
    if (!a) {
        // A database that cannot be read now says nothing about the account.
        if (a.error().Is(service::ErrAdminNotFound))
            Ignore(d_.session->Clear(), "账号已不存在，会话文件留着下次再丢弃");
        return Ok();
    }
    // Compared with active rather than with inactive, so any other status drops the login too.
    if (a->Status != model::AdminStatus::kActive) {
        Ignore(d_.session->Clear(), "账号已停用，会话文件留着下次再丢弃");
        return Ok();
    }
    // The file's role is no proof of rights: put the stored one back, so that
    // the menu built from the session and the checks that read the account agree.
    if (restored->Role != a->Role.str()) {
        // A copy with only the role replaced; account, names and login time stay as restored.
        Session s = *restored;
        s.Role = a->Role.str();
        Ignore(d_.session->Set(s), "本次运行已用新角色，会话文件下次登录再写");
    }
    return Ok();
}

std::shared_ptr<AdminController> NewAdmin(AdminDeps deps) { return std::make_shared<AdminController>(std::move(deps)); }

// The strings are the names pages call, so changing one breaks its callers. The hooks hold the
// shared pointer and keep the controller alive as long as they exist.
platform::shell::BoundService BindAdmin(std::shared_ptr<AdminController> admin) {
    platform::shell::BoundService svc("Admin");
    BindMethod(svc, "GetLoginBootstrap", admin, &AdminController::GetLoginBootstrap);
    BindMethod(svc, "SuggestUsernames", admin, &AdminController::SuggestUsernames);
    BindMethod(svc, "Login", admin, &AdminController::Login);
    BindMethod(svc, "Logout", admin, &AdminController::Logout);
    BindMethod(svc, "GetInfo", admin, &AdminController::GetInfo);
    BindMethod(svc, "MarkFirstPasswordPrompted", admin, &AdminController::MarkFirstPasswordPrompted);
    BindMethod(svc, "SkipFirstPasswordChange", admin, &AdminController::SkipFirstPasswordChange);
    BindMethod(svc, "ChangePassword", admin, &AdminController::ChangePassword);
    BindMethod(svc, "UpdateProfile", admin, &AdminController::UpdateProfile);
    BindMethod(svc, "List", admin, &AdminController::List);
    BindMethod(svc, "Create", admin, &AdminController::Create);
    BindMethod(svc, "UpdateRole", admin, &AdminController::UpdateRole);
    BindMethod(svc, "UpdateStatus", admin, &AdminController::UpdateStatus);
    BindMethod(svc, "UpdateContactPermission", admin, &AdminController::UpdateContactPermission);
    BindMethod(svc, "Delete", admin, &AdminController::Delete);
    BindMethod(svc, "Reorder", admin, &AdminController::Reorder);
    BindMethod(svc, "ResetPassword", admin, &AdminController::ResetPassword);
    BindMethod(svc, "IssueMobileLoginTicket", admin, &AdminController::IssueMobileLoginTicket);
    svc.OnStartup([admin] { return admin->ServiceStartup(); });
    svc.OnShutdown([admin] { return admin->ServiceShutdown(); });
    return svc;
}

}  // namespace tellam::controller
