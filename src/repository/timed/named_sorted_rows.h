#pragma once

// The mechanics the timed-service tables, billing templates and recharge
// packs share: live rows with a name unique among them, a display order
// (`sort`, then id) that the operator rearranges, and a name filter. Header
// only, over any record whose layout has `name` and `sort` columns and a
// deletion stamp.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/record_store.h"
#include "repository/list_query.h"
#include "platform/sql/db.h"
#include "repository/in_list.h"

namespace tellam::repository {

struct SortedRowsQuery {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string_view Keyword;
};

template <class R>
struct SortedRowsPage {
    std::vector<R> Rows;
    int64_t Total = 0;
};

inline constexpr std::string_view kDisplayOrder = "ORDER BY `sort` ASC, `id` ASC";

// A non-empty keyword matches anywhere in the name. It goes in as typed, so
// its "%" and "_" act as wildcards; it is bound, never spliced.
template <class R>
Result<SortedRowsPage<R>> ListSorted(platform::sql::Executor& db, const SortedRowsQuery& q) {
    std::string cond;
    platform::sql::Args args;
    if (!q.Keyword.empty()) {
        cond = "`name` LIKE ?";
        args.emplace_back("%" + std::string(q.Keyword) + "%");
    }
    SortedRowsPage<R> page;
    page.Total = TL_TRY(model::Count<R>(db, cond, args));
    std::string tail(kDisplayOrder);
    if (q.PageSize > 0) {
        tail += " LIMIT ? OFFSET ?";
        AppendPage(args, q.Page, q.PageSize);
    }
    page.Rows = TL_TRY(model::Select<R>(db, cond, args, tail));
    return page;
}

template <class R>
Result<std::optional<R>> FindSortedByName(platform::sql::Executor& db, std::string_view name) {
    auto rows = TL_TRY(model::Select<R>(db, "`name` = ?", {name}, "ORDER BY `id` LIMIT 1"));
    if (rows.empty()) return std::optional<R>();
    return std::optional<R>(std::move(rows.front()));
}

template <class R>
Result<std::vector<R>> FindSortedByIDs(platform::sql::Executor& db, const std::vector<uint64_t>& ids) {
    if (ids.empty()) return std::vector<R>();
    platform::sql::Args args;
    const std::string marks = InMarks(ids, args);
    return model::Select<R>(db, "`id` IN (" + marks + ")", args);
}

template <class R>
Result<int64_t> NextSortOf(platform::sql::Executor& db) {
    auto last = TL_TRY(model::Select<R>(db, {}, {}, "ORDER BY `sort` DESC, `id` DESC LIMIT 1"));
    if (last.empty()) return int64_t{0};
    return last.front().Sort + 1;
}

// Stamps the live row `id` deleted with `now` in Unix seconds; rows changed.
// A plain statement: g++ 12 sees a false uninitialised read through the
// generic column list.
template <class R>
Result<int64_t> SoftDeleteSorted(platform::sql::Executor& db, uint64_t id, model::TimePoint now) {
    const auto stamp =
        static_cast<uint64_t>(std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
    auto res = TL_TRY(db.Exec("UPDATE " + model::QuoteIdent(R::Layout().table().name) +
                                  " SET `deleted_at` = ? WHERE `id` = ? AND `deleted_at` = 0",
                              {stamp, id}));
    return res.changed;
}

// Each id in turn gets the sort 0, 1, 2 … in one transaction; the first
// failure rolls every change back.
template <class R>
Status ReorderSorted(platform::sql::DB& db, const std::vector<uint64_t>& ids, model::TimePoint now) {
    const std::string sql = "UPDATE " + model::QuoteIdent(R::Layout().table().name) +
                            " SET `sort` = ?, `updated_at` = ? WHERE `id` = ? AND `deleted_at` = 0";
    return db.WithTx([&](platform::sql::Tx& tx) -> Status {
        for (size_t i = 0; i < ids.size(); ++i) {
            TL_TRY(tx.Exec(sql, {static_cast<int64_t>(i), now, ids[i]}));
        }
        return Ok();
    });
}

}  // namespace tellam::repository
