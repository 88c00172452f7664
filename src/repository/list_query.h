#pragma once

#include <chrono>
#include <iterator>
#include <cstdint>
#include <climits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "platform/sql/value.h"
#include "repository/in_list.h"

// What the paged record lists (bills, recharges, withdrawals, trades, cards)
// have in common: conditions joined with AND, the local-day range filter,
// the page window, and loading the rows a page refers to with one query
// per relation.
namespace tellam::repository {

inline constexpr std::string_view kNewestFirst = "ORDER BY `created_at` DESC, `id` DESC";

// The conditions of a list, joined with AND; `args` holds their values in order.
class Conditions {
public:
    void Add(std::string_view cond, platform::sql::Args values = {}) {
        if (!text_.empty()) text_ += " AND ";
        text_ += cond;
        args.insert(args.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }
    const std::string& Text() const { return text_; }
    platform::sql::Args args;

private:
    std::string text_;
};

// "`column` >= local midnight of `startDate`" and "< the midnight after
// `endDate`" (the end day is included), each only when its date is given. A
// date that does not parse as YYYY-MM-DD fails.
[[nodiscard]] inline Status AddDayRange(Conditions& c, std::string_view column, const std::string& startDate,
                                        const std::string& endDate) {
    const std::string col = "`" + std::string(column) + "`";
    if (!startDate.empty()) {
        auto start = TL_TRY(model::ParseDate(startDate));
        c.Add(col + " >= ?");
        c.args.emplace_back(start);
    }
    if (!endDate.empty()) {
        auto end = TL_TRY(model::ParseDate(endDate));
        // The midnight after the last day: 36 hours on lands inside the next
        // day whatever a clock change does to the length of this one.
        c.Add(col + " < ?");
        c.args.emplace_back(model::NormalizeDate(end + std::chrono::hours(36)));
    }
    return Ok();
}

// Appends the values of " LIMIT ? OFFSET ?" for page `page` (below 1: the
// first) of `pageSize` rows (below 0: none). Every paged list goes through
// here: a page number from a request can be anything, and a page so far out
// that its offset does not fit lies past the end, never wraps round to the
// first page.
inline void AppendPage(platform::sql::Args& args, int64_t page, int64_t pageSize) {
    const int64_t pageNo = page < 1 ? 1 : page;
    const int64_t size = pageSize < 0 ? 0 : pageSize;
    int64_t offset = 0;
    if (__builtin_mul_overflow(pageNo - 1, size, &offset)) offset = INT64_MAX;
    args.emplace_back(size);
    args.emplace_back(offset);
}

// The conditions' values followed by those of the page window.
inline platform::sql::Args PageArgs(const Conditions& c, int64_t page, int64_t pageSize) {
    platform::sql::Args args = c.args;
    AppendPage(args, page, pageSize);
    return args;
}

// The distinct non-zero ids that `pick` gives for the rows.
template <class Row, class Pick>
std::vector<uint64_t> IdsOf(const std::vector<Row>& rows, Pick pick) {
    std::set<uint64_t> seen;
    for (const auto& r : rows) pick(r, seen);
    seen.erase(0);
    return {seen.begin(), seen.end()};
}

// The live rows of `ids` by id; ids without a live row are absent.
template <model::Record R>
Result<std::unordered_map<uint64_t, R>> LiveByID(platform::sql::Executor& db, const std::vector<uint64_t>& ids) {
    std::unordered_map<uint64_t, R> out;
    if (ids.empty()) return out;
    platform::sql::Args args;
    std::string marks = InMarks(ids, args);
    auto rows = TL_TRY(model::Select<R>(db, "`id` IN (" + marks + ")", args));
    for (auto& r : rows) {
        uint64_t id = r.ID;
        out.emplace(id, std::move(r));
    }
    return out;
}

// A page of the live rows that meet `c`, newest first: the page's ids
// first, from an index in the list's order alone, then whole rows only for
// them. Sorting whole rows would read every row the offset skips. A row
// deleted between the two reads drops out, as if read a moment later.
template <model::Record R>
Result<std::vector<R>> PageByIDs(platform::sql::Executor& db, const Conditions& c, int64_t page,
                                 int64_t pageSize) {
    platform::sql::Rows found =
        TL_TRY(db.Query("SELECT `id` FROM " + model::QuoteIdent(R::Layout().table().name) +
                            model::detail::Where<R>(c.Text(), model::Scope::Live) + " " +
                            std::string(kNewestFirst) + " LIMIT ? OFFSET ?",
                        PageArgs(c, page, pageSize)));
    std::vector<uint64_t> ids;
    ids.reserve(found.rows.size());
    for (const auto& row : found.rows) ids.push_back(row.Get<uint64_t>(0));
    auto byID = TL_TRY(LiveByID<R>(db, ids));
    std::vector<R> out;
    out.reserve(ids.size());
    for (uint64_t id : ids) {
        if (auto it = byID.find(id); it != byID.end()) out.push_back(std::move(it->second));
    }
    return out;
}

}  // namespace tellam::repository
