#pragma once

#include "base/error.h"

namespace tellam::model {

// A payment named a channel that is none of PayChannel's values (model/enums.h):
// one refusal for every kind of payment, checkout, recharge, card or withdrawal.
inline const Error ErrPayChannelInvalid = Error::New("收款方式不合法");

}  // namespace tellam::model
