#include "model/member_search.h"

#include <fmt/format.h>

namespace tellam::model {

using platform::sql::Dialect;
using platform::sql::Executor;
using platform::sql::SchemaObject;

namespace {

constexpr const char* kPhoneReversed = "phone_reversed";
constexpr const char* kPhoneReversedIndex = "idx_members_phone_reversed";
// The length of `phone`.
constexpr int kPhoneChars = 20;

constexpr const char* kInsertTrigger = "member_search_after_insert";
constexpr const char* kDeleteTrigger = "member_search_after_delete";
constexpr const char* kNicknameTrigger = "member_search_after_nickname";

// The phone backwards from its last character, the column's length at
// most: SQLite has no reverse(), and a character counted from the end past
// the start of the text is empty.
std::string SQLitePhoneReversed() {
    std::string out;
    for (int i = 1; i <= kPhoneChars; ++i)
        out += fmt::format("{}substr(phone, -{}, 1)", i == 1 ? "" : " || ", i);
    return out;
}

// The one-character and two-character pieces of the text `text`, each as
// `gram`, with `id` beside it, read from `from` (a table with its alias and
// a comma, or nothing in a trigger). The positions come from json_each over
// an array of as many zeros as the text has characters: a trigger may hold
// no WITH clause, and json_each is part of the engine.
std::string GramSelect(std::string_view text, std::string_view id, std::string_view from) {
    return fmt::format(
        "SELECT lower(substr({0}, p.key + 1, w.value)) AS gram, {1} AS member_id FROM {2}"
        "json_each('[' || substr(replace(hex(zeroblob(length({0}))), '00', ',0'), 2) || ']') AS p, "
        "json_each('[1,2]') AS w WHERE p.key + w.value <= length({0})",
        text, id, from);
}

std::string AddSQL(std::string_view text, std::string_view id) {
    return fmt::format(
        "INSERT INTO {0} (rowid, nickname) VALUES ({2}, {1}); "
        "INSERT OR IGNORE INTO {3} (gram, member_id) SELECT gram, member_id FROM ({4});",
        kMemberNicknameFts, text, id, kMemberNicknameGrams, GramSelect(text, id, ""));
}

// The index entries of a nickname as it was indexed: FTS5 removes an external
// content row by the very text it was given.
std::string RemoveSQL(std::string_view text, std::string_view id) {
    return fmt::format(
        "INSERT INTO {0} ({0}, rowid, nickname) VALUES ('delete', {2}, {1}); "
        "DELETE FROM {3} WHERE member_id = {2} AND gram IN (SELECT gram FROM ({4}));",
        kMemberNicknameFts, text, id, kMemberNicknameGrams, GramSelect(text, id, ""));
}

// The derived tables and triggers in creation order.
std::vector<std::string> BuildStatements() {
    return {
        fmt::format("CREATE VIRTUAL TABLE {} USING fts5(nickname, content='members', content_rowid='id', "
                    "tokenize='trigram')",
                    kMemberNicknameFts),
        fmt::format("CREATE TABLE {} (gram TEXT NOT NULL, member_id INTEGER NOT NULL, "
                    "PRIMARY KEY (gram, member_id)) WITHOUT ROWID",
                    kMemberNicknameGrams),
        fmt::format("INSERT INTO {0} ({0}) VALUES ('rebuild')", kMemberNicknameFts),
        fmt::format("INSERT OR IGNORE INTO {} (gram, member_id) {}", kMemberNicknameGrams,
                    GramSelect("m.nickname", "m.id", "members AS m, ")),
        fmt::format("CREATE TRIGGER {} AFTER INSERT ON members BEGIN {} END", kInsertTrigger,
                    AddSQL("new.nickname", "new.id")),
        fmt::format("CREATE TRIGGER {} AFTER DELETE ON members BEGIN {} END", kDeleteTrigger,
                    RemoveSQL("old.nickname", "old.id")),
        fmt::format("CREATE TRIGGER {} AFTER UPDATE OF nickname ON members BEGIN {} {} END", kNicknameTrigger,
                    RemoveSQL("old.nickname", "old.id"), AddSQL("new.nickname", "new.id")),
    };
}

Result<bool> HasObject(Executor& db, const SchemaObject& o) {
    auto row = TL_TRY(
        db.QueryRow("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ?", {o.type, o.name}));
    return row && row->Get<int64_t>(0) > 0;
}

Status EnsureSQLite(Executor& db) {
    if (!TL_TRY(platform::sql::HasColumn(db, "members", kPhoneReversed))) {
        TL_TRY(db.Exec(fmt::format("ALTER TABLE members ADD COLUMN {} text GENERATED ALWAYS AS ({}) VIRTUAL",
                                   kPhoneReversed, SQLitePhoneReversed())));
    }
    TL_TRY(db.Exec(fmt::format("CREATE INDEX IF NOT EXISTS {} ON members (deleted_at, {})",
                               kPhoneReversedIndex, kPhoneReversed)));
    // LIKE folds ASCII case as lower() does, so a range over the lower-cased
    // key holds every key the prefix test accepts. The narrower indexes of
    // earlier files are dropped: these lead with the same key.
    TL_TRY(db.Exec("DROP INDEX IF EXISTS idx_members_pinyin_lower"));
    TL_TRY(db.Exec("DROP INDEX IF EXISTS idx_members_initial_lower"));
    TL_TRY(db.Exec(fmt::format(
        "CREATE INDEX IF NOT EXISTS {} ON members (lower(nickname_pinyin), deleted_at, created_at)",
        kMemberPinyinKeysIndex)));
    TL_TRY(
        db.Exec(fmt::format("CREATE INDEX IF NOT EXISTS {} ON members (lower(nickname_initial), deleted_at, "
                            "created_at, lower(nickname_pinyin))",
                            kMemberInitialKeysIndex)));

    bool complete = true;
    for (const auto& o :
         {SchemaObject{"table", std::string(kMemberNicknameFts)},
          SchemaObject{"table", std::string(kMemberNicknameGrams)}, SchemaObject{"trigger", kInsertTrigger},
          SchemaObject{"trigger", kDeleteTrigger}, SchemaObject{"trigger", kNicknameTrigger}}) {
        if (!TL_TRY(HasObject(db, o))) complete = false;
    }
    if (complete) return Ok();
    TL_CHECK(platform::sql::DropSchemaObjects(db, MemberSearchObjects()));
    for (const auto& sql : BuildStatements()) TL_TRY(db.Exec(sql));
    return Ok();
}

Status EnsureMySQL(Executor& db) {
    if (!TL_TRY(platform::sql::HasColumn(db, "members", kPhoneReversed))) {
        TL_TRY(db.Exec(fmt::format(
            "ALTER TABLE `members` ADD COLUMN `{}` varchar({}) GENERATED ALWAYS AS (REVERSE(`phone`)) STORED",
            kPhoneReversed, kPhoneChars)));
    }
    if (!TL_TRY(platform::sql::HasIndex(db, "members", kPhoneReversedIndex))) {
        TL_TRY(db.Exec(fmt::format("ALTER TABLE `members` ADD INDEX `{}` (`deleted_at`, `{}`)",
                                   kPhoneReversedIndex, kPhoneReversed)));
    }
    return Ok();
}

}  // namespace

Status EnsureMemberSearch(Executor& db) {
    Status st = db.dialect() == Dialect::MySQL ? EnsureMySQL(db) : EnsureSQLite(db);
    if (!st) return Fail(Error::Wrap("创建会员检索索引失败", st.error()));
    return Ok();
}

const std::vector<SchemaObject>& MemberSearchObjects() {
    static const std::vector<SchemaObject> objects = [] {
        std::vector<SchemaObject> out = {{"trigger", kInsertTrigger},
                                         {"trigger", kDeleteTrigger},
                                         {"trigger", kNicknameTrigger},
                                         {"table", std::string(kMemberNicknameFts)}};
        // The tables FTS5 keeps behind the index (no content table: the
        // content is `members`).
        for (const char* suffix : {"_data", "_idx", "_docsize", "_config"}) {
            out.push_back({"table", std::string(kMemberNicknameFts) + suffix});
        }
        out.push_back({"table", std::string(kMemberNicknameGrams)});
        return out;
    }();
    return objects;
}

}  // namespace tellam::model
