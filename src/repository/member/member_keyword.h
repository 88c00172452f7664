#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/value.h"

namespace tellam::repository {

// A piece of a WHERE clause with its bound values.
struct SqlCond {
    std::string Text;
    platform::sql::Args Args;
};

// The member keyword search box. What the keyword (trimmed, not empty)
// looks like decides what it means:
//   "#42"          the member number 42 ("#", "#0", "#4x2", "# 42" and numbers
//                  beyond 64 bits find nobody);
//   only digits    11 digits from 1: that phone exactly; 4 digits: the end of
//                  the phone; any other length: the start of the phone;
//   any Han        the nickname contains it as typed;
//   anything else  lower-cased: the nickname contains it, or the full pinyin
//                  or the initials start with it.
// The keyword matches literally: its %, _ and backslash are escaped.
//
// `Test` is that condition over the unqualified columns of `members` (so it
// can stand inside a subquery on that table); it alone decides. Where the
// test would otherwise read every member, `Candidates` is a SELECT of one
// column `member_id` that gives, each once, the id of every member (deleted
// ones too) the test can accept, read from the search structures of
// model/member_search.h; it is empty where the indexes of `members` narrow
// the test by themselves, and on MySQL, where a containment test reads every
// member.
//
// `Parts` splits the members the test accepts (deleted ones too) into
// parts that share no member, each a FROM and a WHERE whose unqualified
// columns `deleted_at` and `created_at` are the member's, read so that a
// count or the newest of the matches need not read the member rows. On
// SQLite a keyword that is neither digits nor Han has three: the full
// pinyin, the initials (both from their indexes alone, which hold the key,
// the deletion stamp and the joining time: a key prefix such as "zh"
// matches a fifth of a shop) and the nickname (from its candidates). A Han
// keyword of one or two characters, the common case at a counter, has one:
// the nickname's pieces of that text, whose table holds the member's
// deletion stamp and joining time but no other column of the member, so it
// serves only a list without other conditions. Other keywords have none.
struct MemberKeywordPart {
    SqlCond From;
    SqlCond Where;
    // The member's id and joining time among the FROM's columns.
    std::string ID = "`members`.`id`";
    std::string CreatedAt = "`members`.`created_at`";
    bool MemberColumns = true;  // whether the FROM holds the member rows
};
struct MemberKeywordSearch {
    SqlCond Test;
    SqlCond Candidates;
    std::vector<MemberKeywordPart> Parts;
};
MemberKeywordSearch MemberKeywordParts(platform::sql::Dialect d, std::string_view keyword);

// The whole condition: "`id` IN (candidates) AND (test)", or the test alone.
SqlCond MemberKeywordCond(platform::sql::Dialect d, std::string_view keyword);

// Whether `text` holds a character of the Han script.
bool ContainsHan(std::string_view text);

}  // namespace tellam::repository
