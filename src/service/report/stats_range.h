#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "base/error.h"
#include "model/dates.h"

// The one range rule of the statistics over chosen days (cash, balance and
// commission statistics).
namespace tellam::service {

inline const Error ErrStatsRangeReversed = Error::New("开始日期不能晚于结束日期");
inline const Error ErrStatsRangeTooLong = Error::New("统计范围最长 366 天");

inline constexpr int64_t kStatsRangeMaxDays = 366;

// The half-open window [Start, End) of the days StartDate to EndDate.
struct StatsRange {
    model::TimePoint Start{};  // local midnight of the first day
    model::TimePoint End{};    // local midnight after the last day
    std::string StartDate;     // YYYY-MM-DD
    std::string EndDate;       // YYYY-MM-DD, the last day itself
};

// Local midnight of the day `t` falls on.
inline model::TimePoint startOfDay(model::TimePoint t) { return model::NormalizeDate(t); }

// The local days of the window [start, end) as YYYY-MM-DD, one calendar
// day at a time, oldest first.
std::vector<std::string> DaysOf(model::TimePoint start, model::TimePoint end);

// The days the request names, by calendar days (never 24-hour steps): an
// empty end date is today, an empty start date the end date minus 29 days.
// A date that does not read as YYYY-MM-DD is refused like a first day after
// the last (ErrStatsRangeReversed); more than 366 days, both ends counted,
// give ErrStatsRangeTooLong. A range in the future stands as it is.
[[nodiscard]] Result<StatsRange> normalizeBalanceStatsRange(std::string_view startDate, std::string_view endDate,
                                                            model::TimePoint now);

}  // namespace tellam::service
