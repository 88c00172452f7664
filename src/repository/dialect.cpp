#include "repository/dialect.h"

namespace tellam::repository {
namespace {

bool IsMySQL(Dialect d) { return d == Dialect::MySQL; }

std::string Wrap(std::string_view prefix, std::string_view column, std::string_view suffix) {
    std::string out;
    out.reserve(prefix.size() + column.size() + suffix.size());
    out.append(prefix).append(column).append(suffix);
    return out;
}

}  // namespace

Dialect DialectOf(const platform::sql::Executor* db) { return db != nullptr ? db->dialect() : Dialect::SQLite; }

std::string DayExpr(Dialect d, std::string_view column) {
    // SQLite stores the time with its zone offset; 'localtime' turns it into
    // the machine's local time. MySQL's DATETIME already is local.
    return IsMySQL(d) ? Wrap("DATE_FORMAT(", column, ", '%Y-%m-%d')")
                      : Wrap("strftime('%Y-%m-%d', ", column, ", 'localtime')");
}

std::string DateTimeExpr(Dialect d, std::string_view column) {
    return IsMySQL(d) ? Wrap("DATE_FORMAT(", column, ", '%Y-%m-%d %H:%i:%s')")
                      : Wrap("strftime('%Y-%m-%d %H:%M:%S', ", column, ", 'localtime')");
}

std::string MonthExpr(Dialect d, std::string_view column) {
    return IsMySQL(d) ? Wrap("MONTH(", column, ")")
                      : Wrap("CAST(strftime('%m', ", column, ", 'localtime') AS INTEGER)");
}

std::string IntDivExpr(Dialect d, std::string_view expr, int64_t divisor) {
    return Wrap("(", expr, IsMySQL(d) ? ") DIV " : ") / ") + std::to_string(divisor);
}

std::string LikeEscapeClause(Dialect d) {
    // MySQL reads the doubled backslash inside the quotes as one.
    return IsMySQL(d) ? " ESCAPE '\\\\'" : " ESCAPE '\\'";
}

std::string LikeEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace tellam::repository
