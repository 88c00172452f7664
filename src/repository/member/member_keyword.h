#pragma once

#include <string>
#include <string_view>

#include "platform/sql/value.h"

namespace tellam::repository {

// A piece of a WHERE clause with its bound values.
struct SqlCond {
    std::string Text;
    platform::sql::Args Args;
};

// The condition of the member keyword search box, over the unqualified
// columns of `members` (so it can stand inside a subquery on that table).
// `keyword` is trimmed and not empty. What the keyword looks like decides
// what it means:
//   "#42"          the member number 42 ("#", "#0", "#4x2", "# 42" and numbers
//                  beyond 64 bits find nobody);
//   only digits    11 digits from 1: that phone exactly; 4 digits: the end of
//                  the phone; any other length: the start of the phone;
//   any Han        the nickname contains it as typed;
//   anything else  lower-cased: the nickname contains it, or the full pinyin
//                  or the initials start with it.
// The keyword matches literally: its %, _ and backslash are escaped.
SqlCond MemberKeywordCond(platform::sql::Dialect d, std::string_view keyword);

// Whether `text` holds a character of the Han script.
bool ContainsHan(std::string_view text);

}  // namespace tellam::repository
