/*
 * Turns two optional date texts and the current moment into a checked window of local days, and
 * lists the days of such a window. The end is settled first because a missing start is counted
 * back from it; order and length are checked next, and the exclusive end is stepped out last.
 * TL_TRY passes the first failure on.
 */
#include "service/report/stats_range.h"

namespace tellam::service {

namespace {

Result<model::TimePoint> ReadDay(std::string_view text) {
    auto day = model::ParseDate(text);
    if (!day) return Fail(ErrStatsRangeReversed);
    return *day;
}

// A calendar step past the years a time point holds cannot name a real
// range either.
Result<model::TimePoint> Step(model::TimePoint day, int64_t days) {
    auto moved = model::AddCalendarDays(day, days);
    if (!moved) return Fail(ErrStatsRangeReversed);
    return *moved;
}

}  // namespace

std::vector<std::string> DaysOf(model::TimePoint start, model::TimePoint end) {
    std::vector<std::string> out;
    for (model::TimePoint day = start; day < end;) {
        out.push_back(model::FormatDate(day));
        auto next = model::AddCalendarDays(day, 1);
        if (!next) break;  // only at the far end of the representable years
        day = *next;
    }
    return out;
}

Result<StatsRange> normalizeBalanceStatsRange(std::string_view startDate, std::string_view endDate,
                                              model::TimePoint now) {
    const model::TimePoint today = startOfDay(now);
    const model::TimePoint last = endDate.empty() ? today : TL_TRY(ReadDay(endDate));
    // Both ends count, so stepping back 29 gives 30 days.
    const model::TimePoint first = startDate.empty() ? TL_TRY(Step(last, -29)) : TL_TRY(ReadDay(startDate));
    if (first > last) return Fail(ErrStatsRangeReversed);
    // From 2023-01-01 to 2024-01-01 are 365 steps, plus 1 makes 366, which still passes.
    if (model::CalendarDaysBetween(first, last) + 1 > kStatsRangeMaxDays) return Fail(ErrStatsRangeTooLong);
    StatsRange r;
    r.Start = first;
    r.End = TL_TRY(Step(last, 1));
    r.StartDate = model::FormatDate(first);
    r.EndDate = model::FormatDate(last);
    return r;
}

}  // namespace tellam::service
