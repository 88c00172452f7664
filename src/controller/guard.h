#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/error.h"
#include "infra/session/session_manager.h"
#include "model/admin.h"

namespace tellam::controller {

inline const Error ErrManagerOnly = Error::New("仅店长可使用该功能");
// The refusal of the settings screens kept to account 1 and managers.
inline const Error ErrPermissionDenied = Error::New("权限拒绝");

// The rights checks every bound method starts with.
//
// The session file only says who logged in; it is no proof of rights. So
// every check beyond "somebody is logged in" reads the account as it is in
// the database now: a demoted, deactivated or deleted account loses its
// rights at once, and a role edited into "session.json" grants nothing.
class Guard {
public:
    // The account as stored now; ErrAdminNotFound of the account service when
    // it is gone.
    using AccountLookup = std::function<Result<model::Admin>(uint64_t id)>;

    Guard(std::shared_ptr<infra::session::SessionManager> session, AccountLookup lookup)
        : session_(std::move(session)), lookup_(std::move(lookup)) {}

    // The logged-in session; "未登录" when nobody is.
    [[nodiscard]] Result<infra::session::Session> RequireLogin() const;

    // The logged-in account, when it still exists, is active and is account 1
    // or a manager; otherwise `refusal` ("仅店长可使用该功能" unless told).
    [[nodiscard]] Result<model::Admin> RequireManager(const Error& refusal = ErrManagerOnly) const;

    // The logged-in account when it is account 1 (and still active);
    // otherwise `refusal`.
    [[nodiscard]] Result<model::Admin> RequireSuper(const Error& refusal) const;

    // The logged-in account as stored now, whatever its rights.
    [[nodiscard]] Result<model::Admin> CurrentAccount() const;

    // Whether an account, as stored, holds manager rights.
    static bool IsManager(const model::Admin& a);

private:
    std::shared_ptr<infra::session::SessionManager> session_;
    AccountLookup lookup_;
};

}  // namespace tellam::controller
