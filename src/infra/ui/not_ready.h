#pragma once

#include "apierr/error.h"

namespace tellam::infra::ui {

// The desktop host's parts are asked for before start-up has built them.
inline const Error ErrAppNotReady = Error::New("应用尚未就绪");

}  // namespace tellam::infra::ui
