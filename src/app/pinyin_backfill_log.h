#pragma once

#include <string_view>

#include "infra/logger/logger.h"
#include "service/pinyin_backfill.h"

namespace tellam::app {

// What a start-up pinyin backfill leaves in the log: `unfinished` with the
// error when it stopped early, `finished` with the count when it filled
// anything. Neither stops the start, as the keys only help the search.
inline void LogPinyinBackfill(const infra::logger::Logger& log, const service::PinyinBackfill& run,
                              std::string_view unfinished, std::string_view finished) {
    if (!run.Outcome) {
        log.Warn(unfinished, {{"error", run.Outcome.error().Text()}, {"count", run.Count}});
    } else if (run.Count > 0) {
        log.Info(finished, {{"count", run.Count}});
    }
}

}  // namespace tellam::app
