#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/sql/db.h"

namespace tellam::platform::sql {

// Logical column types; each dialect maps them to its own SQL type.
enum class ColumnType {
    Id,        // unsigned 64-bit auto-increment primary key
    Int64,     // signed 64-bit (money in fen, counts)
    Uint64,    // unsigned 64-bit (ids, Unix-second deletion stamps)
    Int32,
    Bool,      // tinyint(1) / integer 0/1
    Varchar,   // size = characters
    Text,
    LongText,  // JSON columns and long texts
    Time,      // DATETIME(3) on MySQL, text with its zone offset on SQLite
};

struct Column {
    std::string name;
    ColumnType type = ColumnType::Int64;
    int size = 0;                 // Varchar only
    bool nullable = false;
    std::optional<std::string> defaultSql;  // a SQL literal: "0", "'cashier'"
    std::string comment;
};

struct Index {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
    // SQLite: the rows the index holds, as SQL ("" for every row), so that a
    // row outside it costs its insert no page of the index. MySQL has no
    // partial index and holds every row. A query uses the partial index only
    // where its WHERE clause implies the condition: "`x` IS NOT NULL" is
    // implied by any comparison of `x` with a value; any other condition
    // must appear in the query as written here.
    std::string where;
};

// A table as a record describes it. Schema migration creates a missing table
// and adds missing columns and indexes; it never drops anything.
struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::string comment;
};

// A schema object of SQLite by its sqlite_master type ("table", "trigger")
// and name.
struct SchemaObject {
    std::string type;
    std::string name;
};

// Drops those of `objects` that exist, in the order given (SQLite).
[[nodiscard]] Status DropSchemaObjects(Executor& db, const std::vector<SchemaObject>& objects);

// Creates or extends `table` on `db` as above.
[[nodiscard]] Status MigrateTable(Executor& db, const Table& table);

// Whether a table, column or index exists.
[[nodiscard]] Result<bool> HasTable(Executor& db, const std::string& table);
[[nodiscard]] Result<bool> HasColumn(Executor& db, const std::string& table, const std::string& column);
[[nodiscard]] Result<bool> HasIndex(Executor& db, const std::string& table, const std::string& index);

}  // namespace tellam::platform::sql
