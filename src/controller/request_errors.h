#pragma once

#include "base/error.h"

namespace tellam::controller {

// Refusals of requests that several areas decode alike: one sentinel per
// fact, whichever screen sent the request.

// A request about a member named member 0.
inline const Error ErrMemberIDRequired = Error::New("会员ID不能为空");

}  // namespace tellam::controller
