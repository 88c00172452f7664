#pragma once

#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "infra/connector/hooks.h"

namespace tellam::controller {

inline const Error ErrConnectorLogin = Error::New("请先登录禾岚会员管理系统后再使用 AI 连接器");
inline const Error ErrConnectorManagerOnly = Error::New("请使用店长或超管账号登录后使用 AI 连接器");

// The check every tool call of the AI connector runs first: the account
// logged in on the desktop, as stored now, must be active and account 1 or
// a manager. A demoted, switched-off or deleted manager loses access with
// the next call, without logging in again.
infra::connector::AccessChecker NewConnectorAccess(std::shared_ptr<const Guard> guard);

}  // namespace tellam::controller
