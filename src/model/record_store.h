#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "model/record_layout.h"
#include "platform/sql/db.h"

// The few generic ways the repositories read and write whole records. Every
// statement is built from the record's layout with "?" parameters only.
namespace tellam::model {

// Whether a read sees deleted (or voided) rows too.
enum class Scope { Live, WithDeleted };

using Assignments = std::vector<std::pair<std::string, platform::sql::Value>>;

namespace detail {

template <Record R>
std::string Where(std::string_view cond, Scope scope) {
    std::string live = scope == Scope::Live ? R::Layout().LiveCondition() : std::string();
    if (cond.empty() && live.empty()) return {};
    if (cond.empty()) return " WHERE " + live;
    if (live.empty()) return " WHERE " + std::string(cond);
    return " WHERE (" + std::string(cond) + ") AND " + live;
}

// The INSERT statement for `r` with its values; the id column is left to the
// database when the record has none yet.
template <Record R>
std::pair<std::string, platform::sql::Args> InsertStatement(const R& r) {
    const auto& layout = R::Layout();
    std::string cols, marks;
    platform::sql::Args args;
    for (const auto& f : layout.fields()) {
        if (f.column == "id" && r.*layout.id() == 0) continue;
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += QuoteIdent(f.column);
        marks += "?";
        args.push_back(layout.ValueOf(f, r));
    }
    return {"INSERT INTO " + QuoteIdent(layout.table().name) + " (" + cols + ") VALUES (" + marks + ")",
            std::move(args)};
}

// Creation and update times a new row receives.
template <Record R>
void StampNew(R& r, TimePoint now) {
    const auto& layout = R::Layout();
    if (layout.created() && r.*layout.created() == TimePoint{}) r.*layout.created() = now;
    if (layout.updated()) r.*layout.updated() = now;
}

}  // namespace detail

// Inserts `r`, setting its id (when it had none), its creation time (when it
// had none) and its update time.
template <Record R>
[[nodiscard]] Status Insert(platform::sql::Executor& db, R& r, TimePoint now) {
    detail::StampNew(r, now);
    auto [sql, args] = detail::InsertStatement(r);
    auto res = TL_TRY(db.Exec(sql, args));
    if (r.*R::Layout().id() == 0) r.*R::Layout().id() = res.lastInsertId;
    return Ok();
}

// Inserts `r` unless a row with the same unique key exists; true when it was
// inserted. Only a uniqueness conflict is ignored: any other failure (a NOT
// NULL column, a value too long) is still an error.
template <Record R>
[[nodiscard]] Result<bool> InsertIgnore(platform::sql::Executor& db, R& r, TimePoint now) {
    detail::StampNew(r, now);
    auto [sql, args] = detail::InsertStatement(r);
    if (db.dialect() == platform::sql::Dialect::MySQL) {
        // Without CLIENT_FOUND_ROWS an untouched duplicate counts 0 changed rows.
        sql += " ON DUPLICATE KEY UPDATE `id` = `id`";
    } else {
        sql += " ON CONFLICT DO NOTHING";
    }
    auto res = TL_TRY(db.Exec(sql, args));
    if (res.changed == 0) return false;
    if (r.*R::Layout().id() == 0) r.*R::Layout().id() = res.lastInsertId;
    return true;
}

namespace detail {

// UPDATE of the live row `id` with `values`; the number of changed rows.
template <Record R>
Result<int64_t> UpdateLive(platform::sql::Executor& db, uint64_t id, const Assignments& values) {
    std::string set;
    platform::sql::Args args;
    for (const auto& [col, v] : values) {
        if (!set.empty()) set += ", ";
        set += QuoteIdent(col) + " = ?";
        args.push_back(v);
    }
    args.push_back(id);
    auto res = TL_TRY(db.Exec(
        "UPDATE " + QuoteIdent(R::Layout().table().name) + " SET " + set + Where<R>("`id` = ?", Scope::Live),
        args));
    return res.changed;
}

}  // namespace detail

// Writes every column of the live row `r.ID` except its id, creation time and
// deletion column; sets the update time. Returns the number of changed rows.
template <Record R>
[[nodiscard]] Result<int64_t> Update(platform::sql::Executor& db, R& r, TimePoint now) {
    const auto& layout = R::Layout();
    if (layout.updated()) r.*layout.updated() = now;
    Assignments values;
    for (const auto& f : layout.fields()) {
        if (f.column == "id" || f.column == "created_at" || f.column == "deleted_at") continue;
        values.emplace_back(f.column, layout.ValueOf(f, r));
    }
    return detail::UpdateLive<R>(db, r.*layout.id(), values);
}

// Sets the named columns of the live row `id` (and its update time, when the
// record has one). Returns the number of changed rows.
template <Record R>
[[nodiscard]] Result<int64_t> UpdateColumns(platform::sql::Executor& db, uint64_t id, Assignments values,
                                            TimePoint now) {
    if (R::Layout().updated()) values.emplace_back("updated_at", now);
    return detail::UpdateLive<R>(db, id, values);
}

// Marks the live row `id` deleted, changing only its deletion column. Returns
// the number of changed rows (0 when it was already deleted or never existed).
template <Record R>
[[nodiscard]] Result<int64_t> SoftDeleteByID(platform::sql::Executor& db, uint64_t id, TimePoint now) {
    platform::sql::Value mark;
    switch (R::Layout().soft_delete()) {
        case SoftDelete::Stamp:
            mark = static_cast<uint64_t>(
                std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count());
            break;
        case SoftDelete::Time:
            mark = now;
            break;
        case SoftDelete::None:
            return Fail("该记录不支持软删除：" + R::Layout().table().name);
    }
    return detail::UpdateLive<R>(db, id, {{"deleted_at", mark}});
}

// "SELECT <columns> FROM <table>" for queries that FromRow reads back.
template <Record R>
std::string SelectFrom() {
    return "SELECT " + R::Layout().ColumnList() + " FROM " + QuoteIdent(R::Layout().table().name);
}

// The records of a statement that selects the record's ColumnList.
template <Record R>
[[nodiscard]] Result<std::vector<R>> SelectRows(platform::sql::Executor& db, std::string_view sql,
                                                const platform::sql::Args& args) {
    auto rows = TL_TRY(db.Query(sql, args));
    std::vector<R> out;
    out.reserve(rows.rows.size());
    for (const auto& row : rows.rows) out.push_back(R::Layout().FromRow(row));
    return out;
}

// The rows matching `cond` (empty: all), deleted ones left out unless asked
// for; `tail` follows the WHERE clause (ORDER BY, LIMIT).
template <Record R>
[[nodiscard]] Result<std::vector<R>> Select(platform::sql::Executor& db, std::string_view cond,
                                            const platform::sql::Args& args = {}, std::string_view tail = {},
                                            Scope scope = Scope::Live) {
    std::string sql = SelectFrom<R>() + detail::Where<R>(cond, scope);
    if (!tail.empty()) sql.append(" ").append(tail);
    return SelectRows<R>(db, sql, args);
}

template <Record R>
[[nodiscard]] Result<std::optional<R>> FindByID(platform::sql::Executor& db, uint64_t id,
                                                Scope scope = Scope::Live) {
    auto rows = TL_TRY(Select<R>(db, "`id` = ?", {id}, {}, scope));
    if (rows.empty()) return std::optional<R>();
    return std::optional<R>(std::move(rows.front()));
}

// Reads the live row `id` inside `tx` and keeps it from other writers until
// the transaction ends: SELECT ... FOR UPDATE on MySQL; on SQLite the
// transaction began with BEGIN IMMEDIATE and already holds the database's
// write lock, so a plain read is as good. ErrRecordNotFound when there is
// no live row.
template <Record R>
[[nodiscard]] Result<R> LockByID(platform::sql::Tx& tx, uint64_t id) {
    std::string sql = SelectFrom<R>() + detail::Where<R>("`id` = ?", Scope::Live);
    if (tx.dialect() == platform::sql::Dialect::MySQL) sql += " FOR UPDATE";
    auto row = TL_TRY(tx.QueryRow(sql, {id}));
    if (!row) return Fail(platform::sql::ErrRecordNotFound);
    return R::Layout().FromRow(*row);
}

template <Record R>
[[nodiscard]] Result<int64_t> Count(platform::sql::Executor& db, std::string_view cond = {},
                                    const platform::sql::Args& args = {}, Scope scope = Scope::Live) {
    auto row = TL_TRY(db.QueryRow(
        "SELECT COUNT(*) FROM " + QuoteIdent(R::Layout().table().name) + detail::Where<R>(cond, scope),
        args));
    return row ? row->template Get<int64_t>(0) : 0;
}

}  // namespace tellam::model
