#pragma once

#include "base/error.h"

namespace tellam::repository {

// The records that several areas look up and may find gone: one sentinel per
// fact, which every layer above answers with as it is (the phone API maps
// errors to its codes by identity).

// No live member of that id: never created, or deleted since a page read it.
// A cancel or refund that meets it writes nothing, since a balance cannot go
// back to a member who is gone.
inline const Error ErrMemberNotFound = Error::New("会员不存在");

// No usable times card of that id: never opened, or voided since.
inline const Error ErrTimesCardNotFound = Error::New("计次卡不存在或已作废");

}  // namespace tellam::repository
