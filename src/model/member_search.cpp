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
constexpr const char* kLiveTrigger = "member_search_after_live";

// The phone backwards from its last character, the column's length at
// most: SQLite has no reverse(), and a character counted from the end past
// the start of the text is empty.
std::string SQLitePhoneReversed() {
    std::string out;
    for (int i = 1; i <= kPhoneChars; ++i)
        out += fmt::format("{}substr(phone, -{}, 1)", i == 1 ? "" : " || ", i);
    return out;
}

// The one-character and two-character pieces of the nickname of the member
// row `row` ("new", "old" or a table's alias), each as `gram`, with the
// member's `id`, `deleted_at` and `created_at` beside it, read from `from`
// (a table with its alias and a comma, or nothing in a trigger). The
// positions come from json_each over an array of as many zeros as the text
// has characters: a trigger may hold no WITH clause, and json_each is part
// of the engine.
std::string GramSelect(std::string_view row, std::string_view from) {
    return fmt::format(
        "SELECT lower(substr({0}.nickname, p.key + 1, w.value)) AS gram, {0}.id AS member_id, "
        "{0}.deleted_at AS deleted_at, {0}.created_at AS created_at FROM {1}"
        "json_each('[' || substr(replace(hex(zeroblob(length({0}.nickname))), '00', ',0'), 2) || ']') AS p, "
        "json_each('[1,2]') AS w WHERE p.key + w.value <= length({0}.nickname)",
        row, from);
}

std::string AddSQL(std::string_view row) {
    return fmt::format(
        "INSERT INTO {0} (rowid, nickname) VALUES ({1}.id, {1}.nickname); "
        "INSERT OR IGNORE INTO {2} (gram, member_id, deleted_at, created_at) "
        "SELECT gram, member_id, deleted_at, created_at FROM ({3});",
        kMemberNicknameFts, row, kMemberNicknameGrams, GramSelect(row, ""));
}

// The index entries of a nickname as it was indexed: FTS5 removes an external
// content row by the very text it was given.
std::string RemoveSQL(std::string_view row) {
    return fmt::format(
        "INSERT INTO {0} ({0}, rowid, nickname) VALUES ('delete', {1}.id, {1}.nickname); "
        "DELETE FROM {2} WHERE member_id = {1}.id AND gram IN (SELECT gram FROM ({3}));",
        kMemberNicknameFts, row, kMemberNicknameGrams, GramSelect(row, ""));
}

// The derived tables and triggers in creation order. The pieces carry the
// member's deletion stamp and joining time, so that the live members a piece
// matches are counted and ordered from the piece table alone.
std::vector<std::string> BuildStatements() {
    return {
        fmt::format("CREATE VIRTUAL TABLE {} USING fts5(nickname, content='members', content_rowid='id', "
                    "tokenize='trigram')",
                    kMemberNicknameFts),
        fmt::format(
            "CREATE TABLE {} (gram TEXT NOT NULL, member_id INTEGER NOT NULL, deleted_at INTEGER NOT NULL, "
            "created_at, PRIMARY KEY (gram, member_id)) WITHOUT ROWID",
            kMemberNicknameGrams),
        fmt::format("INSERT INTO {0} ({0}) VALUES ('rebuild')", kMemberNicknameFts),
        fmt::format("INSERT OR IGNORE INTO {} (gram, member_id, deleted_at, created_at) {}",
                    kMemberNicknameGrams, GramSelect("m", "members AS m, ")),
        fmt::format("CREATE TRIGGER {} AFTER INSERT ON members BEGIN {} END", kInsertTrigger, AddSQL("new")),
        fmt::format("CREATE TRIGGER {} AFTER DELETE ON members BEGIN {} END", kDeleteTrigger,
                    RemoveSQL("old")),
        fmt::format("CREATE TRIGGER {} AFTER UPDATE OF nickname ON members BEGIN {} {} END", kNicknameTrigger,
                    RemoveSQL("old"), AddSQL("new")),
        fmt::format("CREATE TRIGGER {0} AFTER UPDATE OF deleted_at, created_at ON members BEGIN "
                    "UPDATE {1} SET deleted_at = new.deleted_at, created_at = new.created_at "
                    "WHERE member_id = new.id AND gram IN (SELECT gram FROM ({2})); END",
                    kLiveTrigger, kMemberNicknameGrams, GramSelect("new", "")),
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
    for (const auto& o : {SchemaObject{"table", std::string(kMemberNicknameFts)},
                          SchemaObject{"table", std::string(kMemberNicknameGrams)},
                          SchemaObject{"trigger", kInsertTrigger}, SchemaObject{"trigger", kDeleteTrigger},
                          SchemaObject{"trigger", kNicknameTrigger}, SchemaObject{"trigger", kLiveTrigger}}) {
        if (!TL_TRY(HasObject(db, o))) complete = false;
    }
    // Pieces without the live mark, from a file of an earlier version.
    if (complete && !TL_TRY(platform::sql::HasColumn(db, std::string(kMemberNicknameGrams), "deleted_at")))
        complete = false;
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
                                         {"trigger", kLiveTrigger},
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
