#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/time_text.h"
#include "platform/sql/schema.h"
#include "platform/sql/value.h"

namespace tellam::model {

using TimePoint = platform::sql::TimePoint;

// How a record marks its deleted rows.
enum class SoftDelete {
    None,   // rows are removed for good, or never
    Stamp,  // `deleted_at` uint64: Unix seconds of the deletion, 0 while live
    Time,   // `deleted_at` time: NULL while live
};

// The column half of a field: its SQL type, nullability, default and comment.
// Columns are nullable unless marked NotNull.
class ColumnDef {
public:
    explicit ColumnDef(platform::sql::ColumnType type, int size = 0) {
        col_.type = type;
        col_.size = size;
        col_.nullable = true;
    }
    ColumnDef& NotNull() {
        col_.nullable = false;
        return *this;
    }
    // A numeric or boolean default, written as the SQL literal given.
    ColumnDef& Default(std::string literal) {
        col_.defaultSql = std::move(literal);
        return *this;
    }
    // A text default. An empty text field is written as this text.
    ColumnDef& DefaultText(std::string text);
    ColumnDef& Comment(std::string comment) {
        col_.comment = std::move(comment);
        return *this;
    }

    const platform::sql::Column& column() const { return col_; }
    const std::optional<std::string>& default_text() const { return default_text_; }

private:
    platform::sql::Column col_;
    std::optional<std::string> default_text_;
};

ColumnDef Varchar(int size);
ColumnDef Text();
ColumnDef Int64();
ColumnDef Uint64();
ColumnDef Flag();
ColumnDef Time();

// "level_id" -> "levelId": the pages' key for a column.
std::string JsonKeyOf(std::string_view column);
// `name` quoted for SQL text; backticks are understood by both engines.
std::string QuoteIdent(std::string_view name);

// A field stored through code of its own (the JSON columns of held orders).
template <class R>
struct CustomCodec {
    std::function<platform::sql::Value(const R&)> toValue;
    std::function<void(R&, const platform::sql::Value&)> fromValue;
    std::function<nlohmann::json(const R&)> to_json;
    std::function<void(R&, const nlohmann::json&)> from_json;
};

template <class R>
using MemberRef = std::variant<uint64_t R::*, int64_t R::*, bool R::*, std::string R::*, TimePoint R::*,
                               std::optional<uint64_t> R::*, std::optional<int64_t> R::*,
                               std::optional<TimePoint> R::*, CustomCodec<R>>;

// A stored text enumeration (see model/enums.h): a type holding one text.
template <class M>
concept StoredText = requires(const M& m) {
    { m.str() } -> std::convertible_to<const std::string&>;
}
&&std::constructible_from<M, std::string_view>;

template <class R>
struct FieldDef {
    std::string column;
    std::string json;  // empty: never sent to or read from a page
    MemberRef<R> ref;
    std::optional<std::string> defaultText;
};

namespace detail {
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

inline nlohmann::json TimeJson(const TimePoint& t) { return base::FormatTimeText(t); }
// Nulls, missing keys and unreadable values leave the field as it was.
bool JsonTime(const nlohmann::json& j, TimePoint& out);
}  // namespace detail

// Everything the program knows about how one record is stored: the table
// description (columns, indexes), the soft-delete kind, and per field the
// column, the pages' JSON key and how to read and write the value. Each
// record builds its layout once; the generic readers and writers work from it.
template <class R>
class RecordLayout {
public:
    explicit RecordLayout(std::string table) { table_.name = std::move(table); }

    // Standard columns.
    RecordLayout& Id(uint64_t R::*m, std::string comment = {}) {
        id_ = m;
        ColumnDef def(platform::sql::ColumnType::Id);
        def.NotNull().Comment(std::move(comment));
        return Col(m, "id", std::move(def));
    }
    RecordLayout& CreatedAt(TimePoint R::*m) {
        created_ = m;
        return Col(m, "created_at", Time());
    }
    RecordLayout& UpdatedAt(TimePoint R::*m, std::string comment = {}) {
        updated_ = m;
        return Col(m, "updated_at", Time().Comment(std::move(comment)));
    }
    // Deletion time: NULL while live, with an ordinary index.
    RecordLayout& DeletedAt(std::optional<TimePoint> R::*m, std::string comment = {}) {
        soft_delete_ = SoftDelete::Time;
        deleted_time_ = m;
        Col(m, "deleted_at", Time().Comment(std::move(comment)));
        return Indexed();
    }
    // Deletion stamp: 0 while live; the caller names the indexes holding it.
    RecordLayout& DeletedAt(uint64_t R::*m, std::string comment = {}) {
        soft_delete_ = SoftDelete::Stamp;
        deleted_stamp_ = m;
        return Col(m, "deleted_at", Uint64().Comment(std::move(comment)));
    }

    template <class M>
    RecordLayout& Col(M R::*m, std::string column, ColumnDef def) {
        if constexpr (StoredText<M>) {
            return Custom(std::move(column), def, TextCodec(m, def.default_text()));
        } else {
            return Add(MemberRef<R>(m), std::move(column), std::move(def));
        }
    }
    RecordLayout& Custom(std::string column, ColumnDef def, CustomCodec<R> codec) {
        return Add(MemberRef<R>(std::move(codec)), std::move(column), std::move(def));
    }
    // Gives the last column another JSON key; an empty key keeps it from pages.
    RecordLayout& Json(std::string key) {
        fields_.back().json = std::move(key);
        return *this;
    }
    // An ordinary index of its own on the last column, named idx_<table>_<column>.
    RecordLayout& Indexed() {
        const std::string& col = fields_.back().column;
        return Index("idx_" + table_.name + "_" + col, {col});
    }
    RecordLayout& Index(std::string name, std::vector<std::string> columns) {
        table_.indexes.push_back({std::move(name), std::move(columns), false, {}});
        return *this;
    }
    RecordLayout& Unique(std::string name, std::vector<std::string> columns) {
        table_.indexes.push_back({std::move(name), std::move(columns), true, {}});
        return *this;
    }
    // Keeps the last index to the rows of `condition` on SQLite (see
    // platform::sql::Index::where); MySQL's holds every row.
    RecordLayout& OnlyWhere(std::string condition) {
        table_.indexes.back().where = std::move(condition);
        return *this;
    }

    const platform::sql::Table& table() const { return table_; }
    const std::vector<FieldDef<R>>& fields() const { return fields_; }
    SoftDelete soft_delete() const { return soft_delete_; }
    uint64_t R::*id() const { return id_; }
    TimePoint R::*created() const { return created_; }
    TimePoint R::*updated() const { return updated_; }
    std::optional<TimePoint> R::*deleted_time() const { return deleted_time_; }
    uint64_t R::*deleted_stamp() const { return deleted_stamp_; }

    // The condition that keeps deleted rows out of reads ("" when rows are
    // never soft-deleted), its column qualified by `alias` when given.
    std::string LiveCondition(std::string_view alias = {}) const {
        std::string col =
            alias.empty() ? QuoteIdent("deleted_at") : std::string(alias) + "." + QuoteIdent("deleted_at");
        switch (soft_delete_) {
            case SoftDelete::Stamp:
                return col + " = 0";
            case SoftDelete::Time:
                return col + " IS NULL";
            case SoftDelete::None:
                break;
        }
        return {};
    }

    // The quoted column list in the table's order, for SELECT lists that
    // FromRow reads back.
    std::string ColumnList(std::string_view alias = {}) const {
        std::string out;
        for (const auto& f : fields_) {
            if (!out.empty()) out += ", ";
            if (!alias.empty()) out.append(alias).append(".");
            out += QuoteIdent(f.column);
        }
        return out;
    }

    // These four are defined in model/record_layout_codec.h and compiled in
    // the record's own file (`template class RecordLayout<R>;`): a record
    // without that instantiation fails to link where they are called.

    // A row selected with ColumnList, read from column `offset` on.
    R FromRow(const platform::sql::Row& row, size_t offset = 0) const;

    // The value the field is written as: its own value, except that an empty
    // text of a column with a text default is written as that default (an
    // account without a role is a cashier).
    platform::sql::Value ValueOf(const FieldDef<R>& f, const R& r) const;

    nlohmann::json ToJson(const R& r) const;

    // Reads the keys present in `j`; absent keys leave their fields alone, a
    // null clears an optional field. Values of the wrong kind are ignored
    // rather than thrown on, so a page can never crash a read.
    void FromJson(const nlohmann::json& j, R& r) const;

private:
    RecordLayout& Add(MemberRef<R> ref, std::string column, ColumnDef def) {
        platform::sql::Column col = def.column();
        col.name = column;
        table_.columns.push_back(col);
        fields_.push_back({column, JsonKeyOf(column), std::move(ref), def.default_text()});
        return *this;
    }

    // An empty enumeration text is written as the column's default, like any text.
    template <class M>
    static CustomCodec<R> TextCodec(M R::*m, std::optional<std::string> fallback) {
        return {
            [m, fallback](const R& r) {
                const std::string& s = (r.*m).str();
                return platform::sql::Value(s.empty() && fallback ? *fallback : s);
            },
            [m](R& r, const platform::sql::Value& v) { r.*m = M(v.AsText()); },
            [m](const R& r) { return nlohmann::json((r.*m).str()); },
            [m](R& r, const nlohmann::json& j) {
                if (j.is_string()) r.*m = M(j.get_ref<const std::string&>());
            },
        };
    }

    static void Read(const MemberRef<R>& ref, R& r, const platform::sql::Row& row, size_t i);
    template <class Ref>
    static void ReadJson(const Ref& ref, const nlohmann::json& v, R& r);

    platform::sql::Table table_;
    std::vector<FieldDef<R>> fields_;
    SoftDelete soft_delete_ = SoftDelete::None;
    uint64_t R::*id_ = nullptr;
    TimePoint R::*created_ = nullptr;
    TimePoint R::*updated_ = nullptr;
    std::optional<TimePoint> R::*deleted_time_ = nullptr;
    uint64_t R::*deleted_stamp_ = nullptr;
};

// A record of the data model: a struct with `static const RecordLayout<R>& Layout()`.
template <class R>
concept Record = requires {
    { R::Layout() } -> std::same_as<const RecordLayout<R>&>;
};

}  // namespace tellam::model
