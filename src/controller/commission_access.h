#pragma once

#include "base/error.h"
#include "controller/guard.h"

// Who may set and see commissions. A commission draft sent with a checkout,
// a recharge or a card opening decides what staff are paid, so only a manager
// may send one; the commission figures on the trade screens are shown to
// managers only. Both go by the account as stored now (the Guard), not by the
// role the session file remembers.
namespace tellam::controller {

// "未登录" when nobody is logged in; passes for account 1 and for a manager;
// otherwise "仅店长可使用该功能".
[[nodiscard]] Status requirePrepaidCommissionAccess(const Guard& guard);

// Whether the logged-in account may see commission figures: account 1 or a
// manager. Nobody logged in, any other role, or an account that can no longer
// be read: no.
bool canViewCommission(const Guard& guard);

}  // namespace tellam::controller
