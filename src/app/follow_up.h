#pragma once

#include <memory>
#include <string_view>

#include "base/error.h"
#include "infra/logger/logger.h"

namespace tellam::app {

// A follow-up of a sale or a recharge (its message, receipt or voice) that
// cannot be built is left out with `warning`: the sale goes on without it.
template <class T>
std::shared_ptr<T> FollowUp(Result<std::shared_ptr<T>> built, const std::shared_ptr<infra::logger::Logger>& log,
                            std::string_view what, std::string_view warning) {
    if (built) return std::move(*built);
    log->Warn(warning, {{"component", what}, {"error", built.error().Text()}});
    return nullptr;
}

}  // namespace tellam::app
