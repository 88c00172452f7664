/*
 * Wraps the guard's manager check in a callable that keeps the guard alive and asks it anew on
 * each call, then translates its errors into the connector's texts.
 */
#include "controller/connector/connector_access.h"

#include "infra/connector/toolset.h"
#include "infra/session/session_manager.h"
#include "service/admin/admin_service.h"

namespace tellam::controller {

infra::connector::AccessChecker NewConnectorAccess(std::shared_ptr<const Guard> guard) {
    return [guard = std::move(guard)]() -> Status {
        auto account = guard->RequireManager(ErrConnectorManagerOnly);
        if (account) return Ok();
        const Error& err = account.error();
        if (err.Is(infra::session::ErrNotLoggedIn)) return Fail(ErrConnectorLogin);
        // An inactive or deleted account gets the same answer as a wrong role; other read failures
        // go on to ReadError.
        if (err.Is(ErrConnectorManagerOnly) || err.Is(service::ErrAccountInactive) ||
            err.Is(service::ErrAdminNotFound)) {
            return Fail(ErrConnectorManagerOnly);
        }
        return Fail(infra::connector::ReadError(err, "无法确认当前登录的账号，请稍后重试"));
    };
}

}  // namespace tellam::controller
