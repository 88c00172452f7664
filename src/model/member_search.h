#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/sql/db.h"
#include "platform/sql/schema.h"

// What the member keyword search reads besides the columns of `members`:
// structures derived from the member rows that the engine keeps in step with
// every write (a generated column; on SQLite also triggers), so that no
// writer of `members` has to know of them.
//
// On both engines `phone_reversed` holds the phone read backwards, indexed
// after the deletion stamp, so that "the phone ends with 1234" is a prefix
// range. SQLite holds the last 20 characters of the phone (the column's
// length), which every suffix the search asks for fits in.
//
// On SQLite only:
//   `member_nickname_fts`    an FTS5 index with the trigram tokenizer over
//                            the nicknames (external content: `members`);
//                            it answers "the nickname contains" for three
//                            characters and more;
//   `member_nickname_grams`  every character and every pair of adjacent
//                            characters of each nickname, lower-cased as
//                            LIKE compares them, for keywords of one or two
//                            characters, which a trigram index cannot serve,
//                            each with its member's deletion stamp and
//                            joining time;
//   an index over each lower-cased pinyin key, for its prefixes, holding
//   beside it the deletion stamp and the joining time (the initials' also
//   the lower-cased full pinyin).
// All cover deleted members too. The pieces and the key indexes hold what a
// count or the newest page of the live members they match needs, so those
// read no member row.
namespace tellam::model {

inline constexpr std::string_view kMemberNicknameFts = "member_nickname_fts";
inline constexpr std::string_view kMemberNicknameGrams = "member_nickname_grams";
inline constexpr std::string_view kMemberPinyinKeysIndex = "idx_members_pinyin_keys";
inline constexpr std::string_view kMemberInitialKeysIndex = "idx_members_initial_keys";

// Creates what is missing and fills it from the member rows. On SQLite the
// derived tables and triggers are built together: when any of them is
// missing they are all dropped and built afresh, so a file holds either all
// of them, in step, or none.
[[nodiscard]] Status EnsureMemberSearch(platform::sql::Executor& db);

// The SQLite schema objects the member search derives from the member rows,
// the engine's own tables behind the FTS5 index included. A database copy
// from elsewhere (a backup being restored) may carry them; dropping them
// loses nothing, since the migration builds them again from the rows.
const std::vector<platform::sql::SchemaObject>& MemberSearchObjects();

}  // namespace tellam::model
