#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "platform/sql/value.h"

// Reading result rows into records by column alias rather than position:
// a statement's select list can be reordered or grown without a reader
// silently taking one figure for another.
namespace tellam::repository {

// One record field and the alias of the column that fills it.
template <class R, class M>
struct AliasField {
    std::string_view alias;
    M R::*member;
};

template <class R, class M>
constexpr AliasField<R, M> Alias(std::string_view alias, M R::*member) {
    return {alias, member};
}

namespace detail {

Result<size_t> ColumnOf(const platform::sql::Rows& rows, std::string_view alias);

template <class M>
void ReadInto(const platform::sql::Row& row, size_t i, M& out) {
    if constexpr (requires { out.str(); }) {
        out = M(row.Get<std::string>(i));  // a text enumeration
    } else {
        out = row.Get<M>(i);
    }
}

}  // namespace detail

// Every row of `rows` as an `R`, each field from the column of its alias;
// a missing alias fails the whole read.
template <class R, class... F>
[[nodiscard]] Result<std::vector<R>> ReadByAlias(const platform::sql::Rows& rows, const F&... fields) {
    std::vector<R> out;
    if (rows.empty()) return out;
    const std::vector<Result<size_t>> found{detail::ColumnOf(rows, fields.alias)...};
    for (const auto& f : found) {
        if (!f) return Fail(f.error());
    }
    out.reserve(rows.size());
    for (const auto& row : rows.rows) {
        R r{};
        size_t k = 0;
        (detail::ReadInto(row, *found[k++], r.*(fields.member)), ...);
        out.push_back(std::move(r));
    }
    return out;
}

// The first row of `rows` as an `R`, or nullopt when there is none: for a
// query of one row (an aggregate, a row by its key).
template <class R, class... F>
[[nodiscard]] Result<std::optional<R>> ReadFirstByAlias(const platform::sql::Rows& rows, const F&... fields) {
    if (rows.empty()) return std::optional<R>();
    platform::sql::Rows first{rows.columns, {rows.rows.front()}};
    auto read = TL_TRY(ReadByAlias<R>(first, fields...));
    return std::optional<R>(std::move(read.front()));
}

// The column `alias` of the first row, or `none` when there is no row: for
// a query of one figure (a count, a sum).
template <class M>
[[nodiscard]] Result<M> ReadValueByAlias(const platform::sql::Rows& rows, std::string_view alias, M none = {}) {
    if (rows.empty()) return none;
    const size_t column = TL_TRY(detail::ColumnOf(rows, alias));
    M out{};
    detail::ReadInto(rows.rows.front(), column, out);
    return out;
}

}  // namespace tellam::repository
