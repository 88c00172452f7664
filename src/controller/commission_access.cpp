/*
 * Both checks ask the guard the same question; one passes its error on, the other drops it.
 */
#include "controller/commission_access.h"

namespace tellam::controller {

Status requirePrepaidCommissionAccess(const Guard& guard) {
    TL_CHECK(guard.RequireManager());
    return Ok();
}

bool canViewCommission(const Guard& guard) { return guard.RequireManager().has_value(); }

}  // namespace tellam::controller
