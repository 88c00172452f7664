/*
 * Makes unique indexes that cover only part of a table's rows. SQLite gets a real partial index;
 * MySQL has none, so a generated column holds the guarded value for covered rows and NULL for the
 * others, and a plain unique key on it does the work. Both paths look at what exists first and
 * check the rows for conflicts before they change the schema.
 */
#include "model/partial_index.h"

#include <fmt/format.h>

#include "platform/sql/schema.h"

namespace tellam::model {

using platform::sql::Dialect;
using platform::sql::Executor;

const std::vector<PartialIndex>& PartialIndexes() {
    // Each entry states its rule twice, as SQLite's condition and as the IF expression for MySQL.
    // The two must change together, or the engines would accept different rows.
    static const std::vector<PartialIndex> list = {
        {"udx_timed_service_active_table", "timed_services", "table_id",
         "status <> 'ended' AND deleted_at = 0 AND table_id <> 0", "active_table_key",
         "IF(status <> 'ended' AND deleted_at = 0 AND table_id <> 0, table_id, NULL)"},
        {"udx_timed_service_open_interval", "timed_service_intervals", "timed_service_id", "ended_at IS NULL",
         "open_interval_key", "IF(ended_at IS NULL, timed_service_id, NULL)"},
    };
    return list;
}

namespace {

// Fails when covered rows share a value, naming the value and the row ids, so
// that the operator knows what to put right before the index can exist.
Status CheckNoConflicts(Executor& db, const PartialIndex& index) {
    // Uses the index's own condition, so rows it leaves out cannot conflict. Services 5 and 8 open
    // on table 4 give one group with the ids 5,8. At most ten groups are reported.
    auto rows =
        TL_TRY(db.Query(fmt::format("SELECT `{0}`, GROUP_CONCAT(id) FROM `{1}` WHERE {2} GROUP BY `{0}` "
                                    "HAVING COUNT(*) > 1 ORDER BY `{0}` LIMIT 10",
                                    index.column, index.table, index.condition)));
    if (rows.rows.empty()) return Ok();
    std::string groups;
    for (const auto& row : rows.rows) {
        if (!groups.empty()) groups += "；";
        groups +=
            fmt::format("{} = {} 的行 id 为 {}", index.column, row.Get<uint64_t>(0), row.Get<std::string>(1));
    }
    return Fail(
        fmt::format("表 {} 中已有数据违反该唯一规则（{}），请人工核对处理后重新启动", index.table, groups));
}

Status CreateSQLite(Executor& db, const PartialIndex& index) {
    if (TL_TRY(platform::sql::HasIndex(db, index.table, index.name))) return Ok();
    TL_CHECK(CheckNoConflicts(db, index));
    TL_TRY(db.Exec(fmt::format("CREATE UNIQUE INDEX IF NOT EXISTS {} ON {} ({}) WHERE {}", index.name,
                               index.table, index.column, index.condition)));
    return Ok();
}

Status createMySQLPartialIndex(Executor& db, const PartialIndex& index) {
    bool has_index = TL_TRY(platform::sql::HasIndex(db, index.table, index.name));
    bool has_column = TL_TRY(platform::sql::HasColumn(db, index.table, index.generatedColumn));
    // Index and column together mean finished. An index without the column is refused, and a
    // column without the index is a run that stopped halfway.
    if (has_index && has_column) return Ok();
    if (has_index) {
        return Fail(fmt::format(
            "索引 {} 已存在但不是生成列索引（可能是旧版本建的全表唯一索引），请人工核对后删除重建",
            index.name));
    }
    TL_CHECK(CheckNoConflicts(db, index));
    if (!has_column) {
        TL_TRY(db.Exec(
            fmt::format("ALTER TABLE `{}` ADD COLUMN `{}` BIGINT UNSIGNED GENERATED ALWAYS AS ({}) STORED",
                        index.table, index.generatedColumn, index.generatedValue)));
    }
    // A unique key accepts any number of NULLs, so uncovered rows never collide.
    TL_TRY(db.Exec(fmt::format("ALTER TABLE `{}` ADD UNIQUE KEY `{}` (`{}`)", index.table, index.name,
                               index.generatedColumn)));
    return Ok();
}

}  // namespace

Status createPartialIndex(Executor& db, const PartialIndex& index) {
    Status st = db.dialect() == Dialect::MySQL ? createMySQLPartialIndex(db, index) : CreateSQLite(db, index);
    if (!st) return Fail(Error::Wrap(fmt::format("创建索引 {} 失败", index.name), st.error()));
    return Ok();
}

}  // namespace tellam::model
