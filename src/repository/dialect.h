#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sql/db.h"

// The few SQL expressions that differ between SQLite and MySQL. Each takes a
// column or expression text written by the repository itself (never a value
// from outside: values are bound) and returns SQL text.
namespace tellam::repository {

using platform::sql::Dialect;

// The dialect of a database handle; SQLite when there is none.
Dialect DialectOf(const platform::sql::Executor* db);

// The local calendar day of a stored time as text "YYYY-MM-DD".
std::string DayExpr(Dialect d, std::string_view column);

// The local date and time of a stored time as text "YYYY-MM-DD HH:MM:SS".
std::string DateTimeExpr(Dialect d, std::string_view column);

// The month number, 1 to 12, of the local date of a stored time.
std::string MonthExpr(Dialect d, std::string_view column);

// The whole-number quotient of `expr` by `divisor`, the fraction dropped
// toward zero on both engines.
std::string IntDivExpr(Dialect d, std::string_view expr, int64_t divisor);

// What follows "LIKE ?" so that the backslash escapes the pattern.
std::string LikeEscapeClause(Dialect d);

// `text` ready to be bound as a LIKE pattern with LikeEscapeClause: in one
// left-to-right pass every backslash is doubled and every % and _ gets a
// backslash in front. The caller adds % for a prefix or containment match.
std::string LikeEscape(std::string_view text);

}  // namespace tellam::repository
