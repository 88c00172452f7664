#pragma once

#include "base/error.h"

namespace tellam::service {

// The desktop host's parts are asked for before start-up has built them.
inline const Error ErrAppNotReady = Error::New("应用尚未就绪");

}  // namespace tellam::service
