#pragma once

#include <utility>

#include "base/error.h"
#include "base/text.h"
#include "controller/guard.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"

namespace tellam::controller {

// The one method of every bound picker: a login, the request's `RequestID`
// and `Opener` trimmed, then checked, then one request to the window pool
// for the window `makeWindow` describes. Succeeds once the request went to
// the pool, whatever the pool made of it: a picker that could not be shown
// leaves the opener waiting, harmlessly, as the pool has logged why and the
// operator may ask again.
template <class Request, class MakeWindow>
[[nodiscard]] Status OpenPickerWindow(const Guard& guard, WindowOpener* windows,
                                      const infra::validator::Validator& validator, Request req,
                                      MakeWindow&& makeWindow) {
    TL_TRY(guard.RequireLogin());
    req.RequestID = base::TrimSpace(req.RequestID);
    req.Opener = base::TrimSpace(req.Opener);
    TL_CHECK(validator.Validate(req));
    if (windows == nullptr || !windows->AppExists()) return Fail(ErrAppNotReady);
    windows->Acquire(std::forward<MakeWindow>(makeWindow)(req));
    return Ok();
}

}  // namespace tellam::controller
