/*
 * Checks the helpers' text without a database: the exact SQL per dialect, the fallback for a null
 * handle and the escaping of LIKE patterns. It pins spelling, not what an engine makes of it.
 */
#include "repository/dialect.h"

#include <gtest/gtest.h>

namespace tellam::repository {
namespace {

TEST(DialectTest, WritesEachEnginesExpressions) {
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing.
        std::string (*expr)(Dialect);
        const char* mysql;
        const char* sqlite;
    };
    const Case cases[] = {
        {[](Dialect d) { return DayExpr(d, "t.created_at"); },
         "DATE_FORMAT(t.created_at, '%Y-%m-%d')", "strftime('%Y-%m-%d', t.created_at, 'localtime')"},
        {[](Dialect d) { return DateTimeExpr(d, "MAX(t.created_at)"); },
         "DATE_FORMAT(MAX(t.created_at), '%Y-%m-%d %H:%i:%s')",
         "strftime('%Y-%m-%d %H:%M:%S', MAX(t.created_at), 'localtime')"},
        {[](Dialect d) { return MonthExpr(d, "birthday"); },
         "MONTH(birthday)", "CAST(strftime('%m', birthday, 'localtime') AS INTEGER)"},
        {[](Dialect d) { return IntDivExpr(d, "amount * share", 10000); },
         "(amount * share) DIV 10000", "(amount * share) / 10000"},
        {[](Dialect d) { return IntDivExpr(d, "x", -3); }, "(x) DIV -3", "(x) / -3"},
        {[](Dialect d) { return LikeEscapeClause(d); }, " ESCAPE '\\\\'", " ESCAPE '\\'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expr(Dialect::MySQL), c.mysql);
        EXPECT_EQ(c.expr(Dialect::SQLite), c.sqlite);
    }
    // Counts the real characters, free of C++ escaping: the MySQL clause carries two backslashes
    // between its quotes, the SQLite clause one.
    EXPECT_EQ(LikeEscapeClause(Dialect::MySQL).size(), 12u);
    EXPECT_EQ(LikeEscapeClause(Dialect::SQLite).size(), 11u);
}

TEST(DialectTest, NoHandleMeansSQLite) { EXPECT_EQ(DialectOf(nullptr), Dialect::SQLite); }

TEST(LikeEscapeTest, EscapesInOnePass) {
    // In "\\%" the text is a backslash and a percent sign. The first becomes two characters and
    // the second gains one, making four.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"50%_off", "50\\%\\_off"},
        {"a\\b", "a\\\\b"},
        {"\\%", "\\\\\\%"},  // the inserted backslash is not doubled again
        {"__", "\\_\\_"},
        {"张三%", "张三\\%"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LikeEscape(in), out) << in;
}

}  // namespace
}  // namespace tellam::repository
