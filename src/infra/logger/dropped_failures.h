#pragma once

#include <memory>

#include "infra/logger/logger.h"

namespace tellam::infra::logger {

// Makes `log` the destination of the failures dropped through Ignore, as Warn
// records "已忽略的失败" with `reason`, `error` and `at` (source file and
// line), for as long as it lives; after that they go to standard error again.
// The program's logger (New) does this itself.
void ReportDroppedFailuresTo(std::weak_ptr<Logger> log);

}  // namespace tellam::infra::logger
