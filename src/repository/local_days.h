#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/dates.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// One local calendar day of a window, with the stretch of the window it
// covers: [From, To), from the day's local midnight (or the window's start)
// to the next one (or the window's end).
struct LocalDay {
    std::string Day;  // YYYY-MM-DD
    model::TimePoint From;
    model::TimePoint To;
};

// The local days that [start, end) touches, in order; none when the window
// is empty.
[[nodiscard]] Result<std::vector<LocalDay>> LocalDaysOf(model::TimePoint start, model::TimePoint end);

// Runs the single-row aggregate `perDay` once for every local day of
// [start, end) and returns one row a day, in day order. `perDay` selects
// "? AS `day`" first and ends its condition with the two time marks
// ("... AND t.`created_at` >= ? AND t.`created_at` < ?"); it takes no other
// values. Each day reads only its own stretch of the time index, so a day's
// trend needs no local time worked out, nor a sort, for every row of the
// window, and the days add up to the window exactly because they share its
// boundaries.
[[nodiscard]] Result<platform::sql::Rows> QueryPerLocalDay(platform::sql::DB& db, std::string_view perDay,
                                                           model::TimePoint start, model::TimePoint end);

}  // namespace tellam::repository
