/*
 * Cuts a time window into local days and runs one aggregate per day, joined with UNION ALL in
 * batches of up to 100. A range of 250 days takes three statements, of 100, 100 and 50 days. An
 * empty window runs none and returns no rows and no columns.
 */
#include "repository/local_days.h"

#include <algorithm>

namespace tellam::repository {

namespace {

// Days per statement: well below the engines' limits on the parts of one
// compound statement (SQLite's default is 500), however long the range.
constexpr size_t kDaysPerStatement = 100;

}  // namespace

Result<std::vector<LocalDay>> LocalDaysOf(model::TimePoint start, model::TimePoint end) {
    std::vector<LocalDay> out;
    for (model::TimePoint from = start; from < end;) {
        const model::TimePoint next = TL_TRY(model::AddCalendarDays(from, 1));
        // A window ending at noon gets a last day cut off at noon.
        out.push_back({model::FormatDate(from), from, std::min(next, end)});
        from = next;
    }
    return out;
}

Result<platform::sql::Rows> QueryPerLocalDay(platform::sql::DB& db, std::string_view perDay,
                                             model::TimePoint start, model::TimePoint end) {
    const auto days = TL_TRY(LocalDaysOf(start, end));
    platform::sql::Rows out;
    for (size_t first = 0; first < days.size(); first += kDaysPerStatement) {
        const size_t last = std::min(days.size(), first + kDaysPerStatement);
        std::string sql;
        platform::sql::Args args;
        for (size_t i = first; i < last; ++i) {
            if (!sql.empty()) sql += " UNION ALL ";
            sql += perDay;
            args.emplace_back(days[i].Day);
            args.emplace_back(days[i].From);
            args.emplace_back(days[i].To);
        }
        // Sorts the whole batch; YYYY-MM-DD text sorts by date, and batches run in day order, so
        // appending keeps it.
        auto rows = TL_TRY(db.Query(sql + " ORDER BY `day`", args));
        if (out.columns.empty()) out.columns = std::move(rows.columns);
        for (auto& r : rows.rows) out.rows.push_back(std::move(r));
    }
    return out;
}

}  // namespace tellam::repository
