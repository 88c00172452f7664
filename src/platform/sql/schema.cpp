/*
 * Brings a table in the connected database in line with its description: it creates a table that
 * is absent and adds the columns and indexes an existing one lacks. MigrateTable checks the whole
 * description before building any SQL, then lets HasTable decide between CreateTable and
 * ExtendTable. Both build their DDL from the same column and index helpers, which take the dialect
 * as an argument. Nothing is remembered between calls; what exists is read from information_schema
 * or sqlite_master each time.
 */
#include "platform/sql/schema.h"

#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace tellam::platform::sql {

namespace {

// Names of tables, columns and indexes come from the record descriptions,
// never from input; they are still checked, since they are spliced into DDL.
Status CheckName(std::string_view kind, std::string_view name) {
    // Emptiness is tested first, as front() on an empty view is undefined. A leading digit is
    // refused, so "a1" passes and "1a" does not.
    bool ok = !name.empty() && name.size() <= 64 && !(name.front() >= '0' && name.front() <= '9');
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) ok = false;
    }
    if (!ok) return Fail(fmt::format("{}名称无效：\"{}\"", kind, name));
    return Ok();
}

// Does not escape the quote character itself, so a name must have passed CheckName, which admits
// only ASCII letters, digits and underscores.
std::string Quote(Dialect d, std::string_view name) {
    return d == Dialect::MySQL ? fmt::format("`{}`", name) : fmt::format("\"{}\"", name);
}

// A text literal for MySQL comments: quotes doubled, backslashes escaped.
std::string CommentLiteral(std::string_view text) {
    // For example, it's becomes 'it''s', and a single backslash becomes two.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out + "'";
}

// SQLite accepts AUTOINCREMENT only on a column declared exactly "integer", so the Id spelling
// there must stay as it is. The size of a Varchar reaches the SQL on MySQL only.
std::string TypeOf(Dialect d, const Column& c) {
    const bool my = d == Dialect::MySQL;
    switch (c.type) {
        case ColumnType::Id: return my ? "bigint unsigned" : "integer";
        case ColumnType::Int64: return my ? "bigint" : "integer";
        case ColumnType::Uint64: return my ? "bigint unsigned" : "integer";
        case ColumnType::Int32: return my ? "int" : "integer";
        case ColumnType::Bool: return my ? "tinyint(1)" : "numeric";
        case ColumnType::Varchar: return my ? fmt::format("varchar({})", c.size) : "text";
        case ColumnType::Text: return "text";
        case ColumnType::LongText: return my ? "longtext" : "text";
        case ColumnType::Time: return my ? "datetime(3)" : "datetime";
    }
    // Reached only by a value outside the cases above. The switch has no default, which lets
    // compilers warn when a new ColumnType is not handled.
    return "text";
}

// The default a NOT NULL column gets when SQLite adds it to a table that
// has rows: SQLite refuses such a column without one.
std::string ZeroDefault(const Column& c) {
    switch (c.type) {
        case ColumnType::Varchar:
        case ColumnType::Text:
        case ColumnType::LongText:
            return "''";
        case ColumnType::Time:
            return "'1970-01-01 00:00:00+00:00'";
        default:
            return "0";
    }
}

// Makes a difference only for a NOT NULL column without its own default on SQLite: Add gives it
// one, Create leaves it out.
enum class Purpose { Create, Add };

// A NOT NULL Int32 column n on SQLite gives "n" integer NOT NULL for Create and "n" integer NOT
// NULL DEFAULT 0 for Add. An Id column takes the first branch, where nullable and defaultSql are
// not looked at.
std::string ColumnSQL(Dialect d, const Column& c, Purpose purpose) {
    std::string out = Quote(d, c.name) + " " + TypeOf(d, c);
    if (c.type == ColumnType::Id) {
        // SQLite declares the key within the column. MySQL requires an AUTO_INCREMENT column to be
        // a key, and CreateTable appends that PRIMARY KEY clause separately.
        out += d == Dialect::MySQL ? " NOT NULL AUTO_INCREMENT" : " PRIMARY KEY AUTOINCREMENT";
    } else {
        if (!c.nullable) out += " NOT NULL";
        else if (d == Dialect::MySQL) out += " NULL";
        if (c.defaultSql) {
            // Spliced in as SQL, so a text default must bring its own quotes.
            out += " DEFAULT " + *c.defaultSql;
        } else if (!c.nullable && purpose == Purpose::Add && d == Dialect::SQLite) {
            out += " DEFAULT " + ZeroDefault(c);
        }
    }
    if (d == Dialect::MySQL && !c.comment.empty()) out += " COMMENT " + CommentLiteral(c.comment);
    return out;
}

// Keeps the order of the description, which decides the column prefixes an index can serve in
// lookups.
std::string IndexColumns(Dialect d, const Index& ix) {
    std::string out;
    for (const auto& c : ix.columns) {
        if (!out.empty()) out += ", ";
        out += Quote(d, c);
    }
    return out;
}

// SQLite's statement for `ix`, with its row condition when it has one.
std::string CreateIndexSQLite(const Table& t, const Index& ix) {
    // IF NOT EXISTS leaves an index of the same name as it is, even with another condition, so
    // ExtendTable must drop an outdated one first. The " WHERE " appended below must keep the
    // spelling and spacing that OtherRows searches for in the stored statement.
    std::string sql = fmt::format("CREATE {}INDEX IF NOT EXISTS {} ON {} ({})", ix.unique ? "UNIQUE " : "",
                                  Quote(Dialect::SQLite, ix.name), Quote(Dialect::SQLite, t.name),
                                  IndexColumns(Dialect::SQLite, ix));
    if (!ix.where.empty()) sql += " WHERE " + ix.where;
    return sql;
}

// Whether SQLite's stored statement of an index (its sqlite_master.sql) holds
// other rows than `ix` asks for: an index over every row made by an earlier
// version, or one with another condition.
bool OtherRows(std::string_view stored, const Index& ix) {
    // The comparison is textual: for the condition x = 1 the stored statement must end in " WHERE
    // x = 1". A mere change of spacing in the description therefore counts as another condition
    // and has the index rebuilt.
    if (ix.where.empty()) return stored.find(" WHERE ") != std::string_view::npos;
    return !stored.ends_with(" WHERE " + ix.where);
}

Status Validate(const Table& t) {
    TL_CHECK(CheckName("表", t.name));
    std::set<std::string> names;
    int ids = 0;
    for (const auto& c : t.columns) {
        TL_CHECK(CheckName("列", c.name));
        // The set serves twice: a failed insert reveals a repeated column, and the finished set is
        // what index columns are looked up in below, so this loop must come first.
        if (!names.insert(c.name).second) return Fail(fmt::format("表 {} 的列 {} 重复", t.name, c.name));
        // Required on both dialects, though only MySQL's type uses the length; a description is
        // thus accepted or refused alike on either engine.
        if (c.type == ColumnType::Varchar && c.size <= 0) {
            return Fail(fmt::format("表 {} 的列 {} 是 varchar，必须给出长度", t.name, c.name));
        }
        if (c.type == ColumnType::Id) ++ids;
    }
    // None at all is allowed; CreateTable then declares no primary key.
    if (ids > 1) return Fail(fmt::format("表 {} 只能有一个自增主键列", t.name));
    for (const auto& ix : t.indexes) {
        TL_CHECK(CheckName("索引", ix.name));
        if (ix.columns.empty()) return Fail(fmt::format("索引 {} 没有列", ix.name));
        for (const auto& c : ix.columns) {
            if (!names.contains(c)) return Fail(fmt::format("索引 {} 的列 {} 不在表 {} 中", ix.name, c, t.name));
        }
    }
    return Ok();
}

// Collects the first result column of a query whose single parameter is the table name.
Result<std::set<std::string>> Names(Executor& db, std::string_view sql, const std::string& table) {
    Rows rows = TL_TRY(db.Query(sql, {table}));
    std::set<std::string> out;
    for (const auto& r : rows.rows) out.insert(r.Get<std::string>(0));
    return out;
}

Result<std::set<std::string>> ColumnNames(Executor& db, const std::string& table) {
    if (db.dialect() == Dialect::MySQL) {
        return Names(db,
                     "SELECT column_name FROM information_schema.columns "
                     "WHERE table_schema = DATABASE() AND table_name = ?",
                     table);
    }
    return Names(db, "SELECT name FROM pragma_table_info(?)", table);
}

// The names of the indexes MySQL keeps for `table` (SQLite's are read with
// their statements, IndexStatementsSQLite).
Result<std::set<std::string>> IndexNamesMySQL(Executor& db, const std::string& table) {
    // The statistics view has one row per indexed column, hence DISTINCT.
    return Names(db,
                 "SELECT DISTINCT index_name FROM information_schema.statistics "
                 "WHERE table_schema = DATABASE() AND table_name = ?",
                 table);
}

Result<bool> Count(Executor& db, std::string_view sql, const Args& args) {
    auto row = TL_TRY(db.QueryRow(sql, args));
    // Answers whether the count is above zero, not the count itself. An index over two columns
    // counts 2 in MySQL's statistics, so comparing with 1 would miss it.
    return row && row->Get<int64_t>(0) > 0;
}

Status Run(Executor& db, const std::string& sql) {
    auto r = db.Exec(sql);
    if (!r) return Fail(r.error());
    return Ok();
}

// MySQL gets the table and its indexes in one statement. SQLite needs a further statement per
// index; if one fails outside a transaction, the table stays, and the next MigrateTable finds it
// and adds the missing indexes through ExtendTable.
Status CreateTable(Executor& db, const Table& t) {
    const Dialect d = db.dialect();
    std::vector<std::string> parts;
    const Column* id = nullptr;
    for (const auto& c : t.columns) {
        parts.push_back(ColumnSQL(d, c, Purpose::Create));
        if (c.type == ColumnType::Id) id = &c;
    }
    if (d == Dialect::MySQL) {
        if (id != nullptr) parts.push_back("PRIMARY KEY (" + Quote(d, id->name) + ")");
        for (const auto& ix : t.indexes) {
            parts.push_back(fmt::format("{}KEY {} ({})", ix.unique ? "UNIQUE " : "", Quote(d, ix.name),
                                        IndexColumns(d, ix)));
        }
    }
    std::string sql = fmt::format("CREATE TABLE {} ({})", Quote(d, t.name), fmt::join(parts, ", "));
    if (d == Dialect::MySQL) {
        sql += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
        if (!t.comment.empty()) sql += " COMMENT=" + CommentLiteral(t.comment);
        return Run(db, sql);
    }
    TL_CHECK(Run(db, sql));
    for (const auto& ix : t.indexes) TL_CHECK(Run(db, CreateIndexSQLite(t, ix)));
    return Ok();
}

// The statements SQLite keeps for the indexes of `table`, by name.
Result<std::map<std::string, std::string>> IndexStatementsSQLite(Executor& db, const std::string& table) {
    // SQLite keeps a NULL sql for the indexes it makes itself for UNIQUE and PRIMARY KEY
    // constraints; COALESCE lets each row be read as text.
    Rows rows = TL_TRY(
        db.Query("SELECT name, COALESCE(sql, '') FROM sqlite_master WHERE type = 'index' AND tbl_name = ?", {table}));
    std::map<std::string, std::string> out;
    for (const auto& r : rows.rows) out.emplace(r.Get<std::string>(0), r.Get<std::string>(1));
    return out;
}

// Columns come before indexes, since a new index may cover a column added in the same call.
Status ExtendTable(Executor& db, const Table& t) {
    const Dialect d = db.dialect();
    const auto columns = TL_TRY(ColumnNames(db, t.name));
    std::set<std::string> indexes;  // MySQL
    if (d == Dialect::MySQL) indexes = TL_TRY(IndexNamesMySQL(db, t.name));
    std::vector<std::string> adds;  // MySQL: one ALTER TABLE for everything
    for (const auto& c : t.columns) {
        // Matched by name alone: the type, nullability and default of an existing column stay as
        // they are.
        if (columns.contains(c.name)) continue;
        if (c.type == ColumnType::Id) {
            return Fail(fmt::format("表 {} 缺少主键列 {}，无法自动补上，请人工处理", t.name, c.name));
        }
        std::string col = ColumnSQL(d, c, Purpose::Add);
        if (d == Dialect::MySQL) {
            adds.push_back("ADD COLUMN " + col);
        } else {
            // SQLite's ALTER TABLE adds one column per statement.
            TL_CHECK(Run(db, fmt::format("ALTER TABLE {} ADD COLUMN {}", Quote(d, t.name), col)));
        }
    }
    std::map<std::string, std::string> stored;
    if (d == Dialect::SQLite) stored = TL_TRY(IndexStatementsSQLite(db, t.name));
    for (const auto& ix : t.indexes) {
        if (d == Dialect::MySQL) {
            if (indexes.contains(ix.name)) continue;
            // The row condition plays no part here, as MySQL has no partial indexes.
            adds.push_back(fmt::format("ADD {}INDEX {} ({})", ix.unique ? "UNIQUE " : "", Quote(d, ix.name),
                                       IndexColumns(d, ix)));
            continue;
        }
        if (auto have = stored.find(ix.name); have != stored.end()) {
            if (!OtherRows(have->second, ix)) continue;
            // Made over other rows by an earlier version: built again.
            TL_CHECK(Run(db, "DROP INDEX " + Quote(d, ix.name)));
        }
        TL_CHECK(Run(db, CreateIndexSQLite(t, ix)));
    }
    // With nothing to add there is no clause to follow the table name, so no ALTER TABLE is sent.
    if (!adds.empty()) {
        TL_CHECK(Run(db, fmt::format("ALTER TABLE {} {}", Quote(d, t.name), fmt::join(adds, ", "))));
    }
    return Ok();
}

}  // namespace

// A repeated call with the same description finds nothing to add. Errors from Validate and
// HasTable return as they are; only those of the create or extend step gain the table's name.
Status MigrateTable(Executor& db, const Table& table) {
    TL_CHECK(Validate(table));
    const bool exists = TL_TRY(HasTable(db, table.name));
    Status st = exists ? ExtendTable(db, table) : CreateTable(db, table);
    if (!st) return Fail(Error::Wrap(fmt::format("迁移表 {} 失败", table.name), st.error()));
    return Ok();
}

// Drops in the order given and stops at the first failure. Each object is checked just before its
// own drop, so a bad third entry is reported after the first two are gone, unless the caller's
// transaction undoes them.
Status DropSchemaObjects(Executor& db, const std::vector<SchemaObject>& objects) {
    for (const auto& o : objects) {
        if (o.type != "table" && o.type != "trigger") return Fail(fmt::format("无法删除类型为 {} 的对象", o.type));
        TL_CHECK(CheckName(o.type == "table" ? "表" : "触发器", o.name));
        TL_CHECK(Run(db, fmt::format("DROP {} IF EXISTS {}", o.type == "table" ? "TABLE" : "TRIGGER",
                                     Quote(Dialect::SQLite, o.name))));
    }
    return Ok();
}

// DATABASE() limits the MySQL lookup to the connected schema; a table of the same name elsewhere
// on the server does not count.
Result<bool> HasTable(Executor& db, const std::string& table) {
    if (db.dialect() == Dialect::MySQL) {
        return Count(db,
                     "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name = ?",
                     {table});
    }
    return Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
}

// A missing table yields false rather than an error, as neither query then returns matching rows.
Result<bool> HasColumn(Executor& db, const std::string& table, const std::string& column) {
    if (db.dialect() == Dialect::MySQL) {
        return Count(db,
                     "SELECT COUNT(*) FROM information_schema.columns "
                     "WHERE table_schema = DATABASE() AND table_name = ? AND column_name = ?",
                     {table, column});
    }
    // table_xinfo lists generated columns too.
    return Count(db, "SELECT COUNT(*) FROM pragma_table_xinfo(?) WHERE name = ?", {table, column});
}

Result<bool> HasIndex(Executor& db, const std::string& table, const std::string& index) {
    if (db.dialect() == Dialect::MySQL) {
        return Count(db,
                     "SELECT COUNT(*) FROM information_schema.statistics "
                     "WHERE table_schema = DATABASE() AND table_name = ? AND index_name = ?",
                     {table, index});
    }
    // Index names are unique within a SQLite database, but the table is matched too, so an index
    // belonging to another table gives false.
    return Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND name = ?",
                 {table, index});
}

}  // namespace tellam::platform::sql
