/*
 * Holds the helpers that layouts are built from: column definitions for the chained calls, JSON
 * key naming, identifier quoting and time parsing.
 */
#include "model/record_layout.h"

namespace tellam::model {

using platform::sql::ColumnType;

// Sets both the SQL default and the text that replaces an empty field on writing. Quotes are
// doubled for the literal only: it's becomes 'it''s' in SQL.
ColumnDef& ColumnDef::DefaultText(std::string text) {
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    literal += "'";
    col_.defaultSql = std::move(literal);
    // An empty default changes nothing an empty field would be written as.
    if (!text.empty()) default_text_ = std::move(text);
    return *this;
}

ColumnDef Varchar(int size) { return ColumnDef(ColumnType::Varchar, size); }
ColumnDef Text() { return ColumnDef(ColumnType::Text); }
ColumnDef Int64() { return ColumnDef(ColumnType::Int64); }
ColumnDef Uint64() { return ColumnDef(ColumnType::Uint64); }
ColumnDef Flag() { return ColumnDef(ColumnType::Bool); }
ColumnDef Time() { return ColumnDef(ColumnType::Time); }

std::string JsonKeyOf(std::string_view column) {
    std::string out;
    bool upper = false;
    for (char c : column) {
        if (c == '_') {
            upper = true;
            continue;
        }
        // Only a to z change case; a digit after an underscore is kept, so "a_1" gives "a1".
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

std::string QuoteIdent(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        // A backtick inside the name is doubled, or it would end the quoted name early.
        if (c == '`') out += '`';
        out += c;
    }
    out += "`";
    return out;
}

namespace detail {
// Writes out only on success, which lets callers pass the field itself.
bool JsonTime(const nlohmann::json& j, TimePoint& out) {
    if (!j.is_string()) return false;
    auto t = base::ParseTimeText(j.get_ref<const std::string&>());
    if (!t) return false;
    out = *t;
    return true;
}
}  // namespace detail

}  // namespace tellam::model
