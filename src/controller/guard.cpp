/*
 * Turns a session into rights in steps: the session gives an account id, the lookup reads that
 * account as stored, and its status and role decide. Each step fails with its own error, so
 * `refusal` stands only for a missing right.
 */
#include "controller/guard.h"

#include "model/enums.h"
#include "service/admin/admin_service.h"

namespace tellam::controller {

Result<infra::session::Session> Guard::RequireLogin() const {
    auto s = session_->Current();
    // A session with account id 0 counts as no login.
    if (!s || s->AdminID == 0) return Fail(infra::session::ErrNotLoggedIn);
    return std::move(*s);
}

Result<model::Admin> Guard::CurrentAccount() const {
    auto s = TL_TRY(RequireLogin());
    return lookup_(s.AdminID);
}

bool Guard::IsManager(const model::Admin& a) { return a.IsSuper() || a.Role == model::Role::kManager; }

namespace {

// A switched-off account keeps its session until it restarts; its rights end now.
Result<model::Admin> Active(Result<model::Admin> a) {
    if (!a) return a;
    if (a->Status != model::AdminStatus::kActive) return Fail(service::ErrAccountInactive);
    return a;
}

}  // namespace

Result<model::Admin> Guard::RequireManager(const Error& refusal) const {
    // Status comes before role: an inactive manager gets ErrAccountInactive, not `refusal`.
    auto a = TL_TRY(Active(CurrentAccount()));
    if (!IsManager(a)) return Fail(refusal);
    return a;
}

Result<model::Admin> Guard::RequireSuper(const Error& refusal) const {
    auto s = TL_TRY(RequireLogin());
    // Another id is refused before the account is looked up.
    if (s.AdminID != service::kSuperAdminID) return Fail(refusal);
    return Active(lookup_(s.AdminID));
}

}  // namespace tellam::controller
