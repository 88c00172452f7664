// The keyword search through the search structures finds exactly what the
// plain rule finds by reading every member, for every kind of keyword, on
// both engines; the structures are filled by the migration of a file that
// predates them and follow every write of `members`.
#include "model/member_search.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/text.h"
#include "infra/backup/backup_manager.h"
#include "infra/logger/logger.h"
#include "infra/searchkeys/pinyin.h"
#include "infra/sqlite/data_file.h"
#include "model/member.h"
#include "model/record_store.h"
#include "model/schema_tables.h"
#include "platform/sql/schema.h"
#include "repository/dialect.h"
#include "repository/member/member_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Member;
using platform::sql::Args;
using platform::sql::DB;
using platform::sql::Dialect;
using testing::Engine;
using namespace std::chrono_literals;
using Ids = std::vector<uint64_t>;

struct SeedMember {
    std::string nickname;
    std::string phone;
    bool deleted = false;
    std::string fullPinyin = {};  // written as given instead of the name's own keys
};

// A shop with the names and phones each kind of keyword tells apart.
const std::vector<SeedMember>& Shop() {
    // Near misses sit side by side: 1380000123 is a whole phone and also the start of 13800001234,
    // axb would match an unescaped a_b, 张A三 and 张a三 differ in case alone, and 赵明明 repeats a
    // character. The empty nickname yields no pieces, and the second 张三 is deleted, so a search
    // over live rows must leave it out. Of the 23 rows 21 are live.
    static const std::vector<SeedMember> rows = {
        {"张三", "13800000001"},
        {"张三丰", "13800001234"},
        {"李四", "13912341234"},
        {"王小明", "15000000001"},
        {"明", "1234"},
        {"张", "138"},
        {"Zs Club", "20000000001"},
        {"zhang", "13800000002"},
        {"50%off", "13800000003"},
        {"a_b", "13800000004"},
        {"axb", "13800000005"},
        {"back\\slash", "13800000006"},
        {"say \"hi\"", "13800000007"},
        {"张A三", "13800000008"},
        {"张a三", "13800000009"},
        {"", "13800000010"},
        {"张三", "13800000011", true},
        {"赵明明", "1380000123"},
        {"小明同学", "13700009999"},
        {"ZHANG Wei", "13600001234"},
        {"林", "13500000001", true},
        {"咖啡", "13500000002", false, "Zoëcafe"},
        {"Zoë", "13500000003"},
    };
    return rows;
}

// Builds the row without storing it. The initials come from the nickname; fullPinyin replaces the
// full key alone, which lets a row carry a key its name would not give, as 咖啡 with Zoëcafe.
Member MemberOf(const SeedMember& s) {
    Member m;
    m.Nickname = s.nickname;
    auto keys = infra::searchkeys::Index(s.nickname);
    m.NicknamePinyin = keys.full;
    m.NicknameInitial = keys.initials;
    if (!s.fullPinyin.empty()) m.NicknamePinyin = s.fullPinyin;
    m.Phone = s.phone;
    m.AdminID = 1;
    return m;
}

// Inserts through the record store and not the repository, so it can also fill plain tables that
// have no search structures yet. A failed ASSERT leaves this function alone, and the caller goes
// on.
void SeedShop(platform::sql::Executor& db) {
    auto now = base::SystemClock().Now();
    int64_t balance = 0;
    for (const auto& s : Shop()) {
        Member m = MemberOf(s);
        m.Balance = balance++ % 3;
        ASSERT_TRUE(model::Insert(db, m, now)) << s.nickname;
        if (s.deleted) {
            ASSERT_TRUE(model::SoftDeleteByID<Member>(db, m.ID, now));
        }
        now += 1s;
    }
}

// How the rule reads a keyword, written out as one plain test over every row.
enum class Rule { Id, Phone, PhonePrefix, PhoneSuffix, Name, NameOrKeys, Nobody };

// The rule is the reading expected of the keyword, set by hand and not asked of the search under
// test; the kind only labels failure traces.
struct Case {
    const char* kind;
    std::string keyword;
    Rule rule;
};

const std::vector<Case>& Cases() {
    // The digit cases mark the borders between readings: 3, 5 and 10 digits are prefixes, 4 a
    // suffix, 11 from 1 a whole phone, 11 from 2 a prefix again. A keyword with a Han character is
    // looked for in the nickname alone; other text also at the start of the two pinyin keys.
    // "zoëc" is part of no nickname here and can match 咖啡 only through its stored key.
    static const std::vector<Case> cases = {
        {"exact phone", "13800000001", Rule::Phone},
        {"11 digits not from 1", "20000000001", Rule::PhonePrefix},
        {"phone prefix", "138", Rule::PhonePrefix},
        {"phone prefix of 5", "13800", Rule::PhonePrefix},
        {"phone prefix of 10", "1380000123", Rule::PhonePrefix},
        {"4-digit suffix", "1234", Rule::PhoneSuffix},
        {"4-digit suffix of zeros", "0001", Rule::PhoneSuffix},
        {"4-digit suffix of nines", "9999", Rule::PhoneSuffix},
        {"member number", "#2", Rule::Id},
        {"member number zero", "#0", Rule::Nobody},
        {"member number with a letter", "#4x2", Rule::Nobody},
        {"member number past 64 bits", "#1234567890123456789012345", Rule::Nobody},
        {"Han part", "张三丰", Rule::Name},
        {"one Han character", "张", Rule::Name},
        {"another Han character", "明", Rule::Name},
        {"two Han characters", "张三", Rule::Name},
        {"two Han characters inside", "小明", Rule::Name},
        {"Han with an ASCII letter", "张a", Rule::Name},
        {"two characters, one upper-case", "张A", Rule::Name},
        {"Han with an upper-case letter", "张A三", Rule::Name},
        {"pinyin initials", "zs", Rule::NameOrKeys},
        {"pinyin initials upper-case", "ZS", Rule::NameOrKeys},
        {"one letter", "z", Rule::NameOrKeys},
        {"full pinyin prefix", "zhangsanf", Rule::NameOrKeys},
        {"full pinyin of a name", "zhangsan", Rule::NameOrKeys},
        {"percent", "%", Rule::NameOrKeys},
        {"percent inside", "50%", Rule::NameOrKeys},
        {"underscore", "_", Rule::NameOrKeys},
        {"underscore inside", "a_b", Rule::NameOrKeys},
        {"backslash", "\\", Rule::NameOrKeys},
        {"quotes", "\"hi\"", Rule::NameOrKeys},
        {"mixed with a blank", "zs club", Rule::NameOrKeys},
        {"mixed letters and digits", "50%off", Rule::NameOrKeys},
        {"mixed case", "Wei", Rule::NameOrKeys},
        {"initials and full pinyin both", "zh", Rule::NameOrKeys},
        {"a key beyond ASCII", "zoëc", Rule::NameOrKeys},
        {"a key beyond ASCII, upper-case", "ZOËC", Rule::NameOrKeys},
        {"a name beyond ASCII", "zoë", Rule::NameOrKeys},
    };
    return cases;
}

// Returns text with one placeholder and the pattern as its argument. The caller escapes the
// keyword and adds the wildcards; the column name goes into the text as it is.
SqlCond Like(Dialect d, const char* column, std::string pattern) {
    return {std::string("`") + column + "` LIKE ?" + LikeEscapeClause(d), {std::move(pattern)}};
}

// The rule of the keyword as a test that reads every row.
SqlCond Plain(Dialect d, const Case& c) {
    const std::string kw = c.keyword;
    // Reads nothing but columns of `members`, with no help from the search structures, so it can
    // serve as the yardstick. Both sides of a comparison run on the same engine, so they share its
    // way of comparing letters.
    switch (c.rule) {
        case Rule::Id:
            // The # is dropped before parsing. A bad number must carry Rule::Nobody instead:
            // stoull would read 4 from 4x2, and throws for the 25 digits.
            return {"`id` = ?", {static_cast<uint64_t>(std::stoull(kw.substr(1)))}};
        case Rule::Phone:
            return {"`phone` = ?", {kw}};
        case Rule::PhonePrefix:
            return Like(d, "phone", LikeEscape(kw) + "%");
        case Rule::PhoneSuffix:
            return Like(d, "phone", "%" + LikeEscape(kw));
        case Rule::Name:
            return Like(d, "nickname", "%" + LikeEscape(kw) + "%");
        case Rule::NameOrKeys: {
            // One escaped text serves three patterns: anywhere in the nickname, at the start of
            // the full key and at the start of the initials. For zs that gives %zs% once and zs%
            // twice.
            const std::string e = LikeEscape(base::AsciiLower(kw));
            SqlCond name = Like(d, "nickname", "%" + e + "%");
            SqlCond full = Like(d, "nickname_pinyin", e + "%");
            SqlCond initials = Like(d, "nickname_initial", e + "%");
            return {"(" + name.Text + " OR " + full.Text + " OR " + initials.Text + ")",
                    {"%" + e + "%", e + "%", e + "%"}};
        }
        case Rule::Nobody:
            break;
    }
    return {"1 = 0", {}};
}

Ids IdsOf(DB& db, const std::string& where, const Args& args) {
    // The condition goes in without brackets, so a caller that joins one with AND brackets it
    // first. Ascending ids match the order Sorted gives a page.
    auto rows = db.Query("SELECT `id` FROM `members` WHERE " + where + " ORDER BY `id`", args);
    EXPECT_TRUE(rows) << rows.error().Text();
    Ids out;
    if (rows)
        for (const auto& r : rows->rows) out.push_back(r.Get<uint64_t>(0));
    return out;
}

Ids Sorted(const std::vector<Member>& rows) {
    Ids out;
    for (const auto& m : rows) out.push_back(m.ID);
    std::sort(out.begin(), out.end());
    return out;
}

// Every kind of keyword: the list, its total, the export and the condition
// other areas put in their subqueries find the rows the plain rule finds,
// also beside another filter of the list.
void ExpectSameAsPlainScan(const std::shared_ptr<DB>& db, const std::string& when) {
    auto repo = NewMemberRepository(db, base::SystemClock());
    const Dialect d = db->dialect();
    const std::string live = Member::Layout().LiveCondition();
    for (const auto& c : Cases()) {
        SCOPED_TRACE(std::string(c.kind) + " \"" + c.keyword + "\" " + when);
        SqlCond plain = Plain(d, c);
        // The live mark is added on the plain side because List and ListAll see live members
        // alone.
        const Ids want = IdsOf(*db, "(" + plain.Text + ") AND " + live, plain.Args);
        MemberQuery q;
        q.Keyword = c.keyword;
        q.Page = 1;
        // Larger than the shop's 23 rows, so page 1 holds every match and its ids can be compared
        // whole.
        q.PageSize = 100;
        auto page = repo->List(q);
        ASSERT_TRUE(page) << page.error().Text();
        EXPECT_EQ(Sorted(page->Rows), want);
        EXPECT_EQ(page->Total, static_cast<int64_t>(want.size()));
        MemberQuery filtered = q;
        // SeedShop deals out the balances 0, 1 and 2 in turn, so this drops the matches at 0 and
        // shows that the keyword and another filter are combined in the rows and in the total.
        filtered.BalanceMin = 1;
        const Ids wantFiltered =
            IdsOf(*db, "(" + plain.Text + ") AND `balance` >= 1 AND " + live, plain.Args);
        auto filteredPage = repo->List(filtered);
        ASSERT_TRUE(filteredPage) << filteredPage.error().Text();
        EXPECT_EQ(Sorted(filteredPage->Rows), wantFiltered) << "with a balance filter";
        EXPECT_EQ(filteredPage->Total, static_cast<int64_t>(wantFiltered.size())) << "with a balance filter";
        auto all = repo->ListAll(q);
        ASSERT_TRUE(all) << all.error().Text();
        EXPECT_EQ(Sorted(*all), want);
        // This condition carries no live mark, so the plain side is read without one too: 张三 gives
        // the deleted 张三 as well.
        SqlCond cond = MemberKeywordCond(d, c.keyword);
        EXPECT_EQ(IdsOf(*db, cond.Text, cond.Args), IdsOf(*db, plain.Text, plain.Args))
            << "deleted members too";
    }
}

// The FTS5 index holds the nickname of every row, and the piece table the
// one- and two-character pieces of every nickname, lower-cased as LIKE
// compares, with the member's deletion stamp and joining time, and nothing
// else.
void ExpectInStep(DB& db) {
    if (db.dialect() != Dialect::SQLite) return;
    // An FTS5 command in the shape of an insert: it stores no row and fails when the index is
    // inconsistent. The rank of 1 also compares the index with an external content table.
    EXPECT_TRUE(db.Exec(
        fmt::format("INSERT INTO {0} ({0}, rank) VALUES ('integrity-check', 1)", model::kMemberNicknameFts)));
    // Sets, as a piece that occurs twice in a name counts once: 赵明明 gives 赵, 赵明, 明 and 明明.
    // Comparing whole sets finds missing pieces and leftover ones alike.
    std::set<std::pair<std::string, uint64_t>> want, have;
    // Deleted rows are read too, since their pieces stay in the table with a deletion stamp.
    auto members = db.Query("SELECT `id`, `nickname` FROM `members`");
    ASSERT_TRUE(members);
    for (const auto& r : members->rows) {
        const std::string name = base::AsciiLower(r.Get<std::string>(1));
        std::vector<std::string> chars;
        for (size_t i = 0; i < name.size();) {
            // Cuts the name into UTF-8 characters: bytes of the form 10xxxxxx continue the one
            // before. 张a三 is 3 + 1 + 3 bytes, so three characters and the pieces 张, 张a, a, a三 and
            // 三.
            size_t len = 1;
            while (i + len < name.size() && (static_cast<unsigned char>(name[i + len]) & 0xC0) == 0x80) ++len;
            chars.push_back(name.substr(i, len));
            i += len;
        }
        for (size_t i = 0; i < chars.size(); ++i) {
            want.insert({chars[i], r.Get<uint64_t>(0)});
            if (i + 1 < chars.size()) want.insert({chars[i] + chars[i + 1], r.Get<uint64_t>(0)});
        }
    }
    auto grams = db.Query(fmt::format("SELECT gram, member_id FROM {}", model::kMemberNicknameGrams));
    ASSERT_TRUE(grams);
    for (const auto& r : grams->rows) have.insert({r.Get<std::string>(0), r.Get<uint64_t>(1)});
    EXPECT_EQ(have, want);
    // IS NOT counts a NULL on one side as a difference, where <> would give NULL and hide the row.
    // The join skips pieces whose member is gone, but the set comparison above already fails on
    // those.
    auto stale =
        db.QueryRow(fmt::format("SELECT COUNT(*) FROM {} AS g JOIN members AS m ON m.id = g.member_id "
                                "WHERE g.deleted_at IS NOT m.deleted_at OR g.created_at IS NOT m.created_at",
                                model::kMemberNicknameGrams));
    ASSERT_TRUE(stale && *stale);
    EXPECT_EQ((*stale)->Get<int64_t>(0), 0) << "pieces whose live mark or joining time is not the member's";
}

class MemberSearchTest : public testing::MigratedDatabaseTest {
protected:
    DB& db() { return *tdb_.db; }
    // Deleted members are included. It suits a nickname that one member has: for 张三, which two
    // share, it returns whichever comes first. A missing name fails the test and gives 0.
    uint64_t IdOf(const std::string& nickname) {
        auto rows = model::Select<Member>(db(), "`nickname` = ?", {nickname}, {}, model::Scope::WithDeleted);
        EXPECT_TRUE(rows && !rows->empty()) << nickname;
        return rows && !rows->empty() ? rows->front().ID : 0;
    }
};

TEST_P(MemberSearchTest, EveryKindOfKeywordFindsWhatAPlainScanFinds) {
    if (!Ready()) return;
    SeedShop(db());
    ExpectSameAsPlainScan(tdb_.db, "");
    ExpectInStep(db());
}

// Looks at how SQLite reads and not at what it finds, since a search that walked the whole table
// would still return the right rows.
TEST(MemberSearchPlanTest, SQLiteReadsEveryKindThroughAnIndex) {
    auto tdb = testing::OpenMigratedDatabase(Engine::SQLite);
    ASSERT_TRUE(tdb.db);
    DB& db = *tdb.db;
    SeedShop(db);
    const std::string live = Member::Layout().LiveCondition();
    for (const auto& c : Cases()) {
        if (c.rule == Rule::Nobody) continue;
        SCOPED_TRACE(std::string(c.kind) + " \"" + c.keyword + "\"");
        MemberKeywordSearch s = MemberKeywordParts(Dialect::SQLite, c.keyword);
        // A text anywhere inside a nickname cannot be sought through an ordinary index on the
        // column, so these kinds must come with a query for candidate ids; a phone prefix such as
        // 138 is narrowed by its own test and has none.
        const bool containment = c.rule == Rule::Name || c.rule == Rule::NameOrKeys;
        EXPECT_EQ(!s.Candidates.Text.empty(), containment);
        // The candidates, or the test beside the live mark when the test
        // narrows itself, never read the member table from end to end.
        SqlCond probe =
            containment
                ? s.Candidates
                : SqlCond{"SELECT `id` FROM `members` WHERE (" + s.Test.Text + ") AND " + live, s.Test.Args};
        // Each row of this output is a step, with its wording in column 3: SCAN means reading from
        // end to end, SEARCH reading a part through a key.
        auto plan = db.Query("EXPLAIN QUERY PLAN " + probe.Text, probe.Args);
        ASSERT_TRUE(plan) << plan.error().Text();
        for (const auto& r : plan->rows)
            EXPECT_EQ(r.Get<std::string>(3).find("SCAN members"), std::string::npos);
        // The parts of the count and the page: the pinyin keys' read their
        // index alone, the nickname's pieces their table.
        for (const auto& part : s.Parts) {
            // Selects the id and the joining time alone: a column outside the index would make
            // SQLite fetch the member row, and the covering index check below would fail.
            SqlCond probe{"SELECT " + part.ID + ", " + part.CreatedAt + " FROM " + part.From.Text +
                              " WHERE (" + part.Where.Text + ") AND " + live,
                          part.From.Args};
            probe.Args.insert(probe.Args.end(), part.Where.Args.begin(), part.Where.Args.end());
            auto partPlan = db.Query("EXPLAIN QUERY PLAN " + probe.Text, probe.Args);
            ASSERT_TRUE(partPlan) << partPlan.error().Text();
            std::string steps;
            for (const auto& r : partPlan->rows) steps += r.Get<std::string>(3) + "; ";
            for (std::string_view table : {std::string_view("members"), model::kMemberNicknameGrams})
                EXPECT_EQ(steps.find("SCAN " + std::string(table)), std::string::npos) << steps;
            // A part that names its index must take all it reads from that index, the live mark
            // included, without going to the member rows.
            if (part.From.Text.starts_with("`members` INDEXED BY")) {
                EXPECT_NE(steps.find("USING COVERING INDEX"), std::string::npos) << steps;
            }
        }
    }
}

// A key that is not UTF-8 after a prefix of the keyword's bytes: LIKE reads
// it as another character, so the key's index does not decide by its range
// alone for a keyword beyond ASCII.
TEST(MemberSearchPlanTest, AKeyBeyondASCIIIsDecidedAsLikeReadsIt) {
    auto tdb = testing::OpenMigratedDatabase(Engine::SQLite);
    ASSERT_TRUE(tdb.db);
    // C3 AB is ë, and the extra AB is a continuation byte with no character of its own. As bytes
    // the key starts with those of zoë, so an index range alone would count this member too and
    // give 2 where LIKE gives 1.
    Member odd = MemberOf({"咖啡", "13500000004", false, "zo\xC3\xAB\xAB"});
    Member plain = MemberOf({"茶", "13500000005", false, "zo\xC3\xAB"});
    ASSERT_TRUE(model::Insert(*tdb.db, odd, base::SystemClock().Now()));
    ASSERT_TRUE(model::Insert(*tdb.db, plain, base::SystemClock().Now()));
    auto repo = NewMemberRepository(tdb.db, base::SystemClock());
    MemberQuery q;
    q.Keyword = "zoë";
    q.Page = 1;
    q.PageSize = 10;
    auto page = repo->List(q);
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 1);
    EXPECT_EQ(Sorted(page->Rows), Ids{plain.ID});
}

TEST_P(MemberSearchTest, PagesFollowThePlainOrderWhicheverWayTheyAreRead) {
    if (!Ready()) return;
    // Enough matches that the first page walks the creation order, later
    // pages and the other sorts read the matches themselves; the pinyin
    // keywords match in more than one of their parts.
    auto now = base::SystemClock().Now();
    // Every fifth member is zj, 26 in all; the others are 周明 or 周杰伦 by odd and even i, which makes
    // 104 matches for 周.
    for (int i = 0; i < 130; ++i) {
        Member m = MemberOf({i % 2 ? "周明" : "周杰伦", fmt::format("139{:08d}", i)});
        if (i % 5 == 0) m = MemberOf({"zj", fmt::format("139{:08d}", i)});
        m.Balance = (i * 37) % 11;
        // Members whose i is a multiple of 7 share the time of i = 3, so 20 rows tie on creation
        // and only the id can order them.
        ASSERT_TRUE(model::Insert(db(), m, now + std::chrono::seconds(i % 7 ? i : 3)));
    }
    auto repo = NewMemberRepository(tdb_.db, base::SystemClock());
    // The expected rule is written out per keyword. A member named zj can match zj by nickname and
    // by initials, yet must be listed and counted once; 周杰伦 comes in by the initials.
    const std::vector<std::pair<std::string, std::string>> keywords = {
        {"周", "`nickname` LIKE '%周%'"},
        {"zhou", "`nickname_pinyin` LIKE 'zhou%'"},
        {"zj", "(`nickname` LIKE '%zj%' OR `nickname_initial` LIKE 'zj%')"},
    };
    const std::vector<std::tuple<std::string, std::string, std::string>> sorts = {
        {"", "", "`created_at` DESC, `id` DESC"},
        {"", "asc", "`created_at` ASC, `id` DESC"},
        {"balance", "asc", "`balance` ASC, `id` DESC"},
    };
    for (const auto& [keyword, rule] : keywords) {
        for (const auto& [sortBy, order, orderBy] : sorts) {
            auto want = db().Query("SELECT `id` FROM `members` WHERE " + rule +
                                   " AND `deleted_at` = 0 ORDER BY " + orderBy);
            ASSERT_TRUE(want);
            const auto total = static_cast<int64_t>(want->rows.size());
            ASSERT_GT(total, 20);
            // First, second, last and one past the end. With one row to a page, page n must hold
            // row n of the plain order, which is element n - 1; past the end the total still
            // counts every match.
            for (int64_t pageNo : {int64_t{1}, int64_t{2}, total, total + 1}) {
                SCOPED_TRACE(fmt::format("keyword {} sort {} {} page {}", keyword, sortBy, order, pageNo));
                MemberQuery q;
                q.Keyword = keyword;
                q.Page = pageNo;
                q.PageSize = 1;
                q.SortBy = sortBy;
                q.SortOrder = order;
                auto page = repo->List(q);
                ASSERT_TRUE(page) << page.error().Text();
                EXPECT_EQ(page->Total, total);
                if (pageNo > total) {
                    EXPECT_TRUE(page->Rows.empty());
                    continue;
                }
                ASSERT_EQ(page->Rows.size(), 1u);
                EXPECT_EQ(page->Rows[0].ID, want->rows[static_cast<size_t>(pageNo - 1)].Get<uint64_t>(0));
            }
        }
    }
}

TEST_P(MemberSearchTest, EditsDeletesAndRestoresKeepTheStructuresInStep) {
    if (!Ready()) return;
    SeedShop(db());
    auto repo = NewMemberRepository(tdb_.db, base::SystemClock());
    const uint64_t id = IdOf("张三丰");
    MemberProfileUpdate p;
    p.Nickname = "李逍遥";
    auto keys = infra::searchkeys::Index(p.Nickname);
    p.NicknamePinyin = keys.full;
    p.NicknameInitial = keys.initials;
    p.Phone = "13855556666";
    ASSERT_TRUE(repo->UpdateProfile(id, p));
    ExpectSameAsPlainScan(tdb_.db, "after a profile change");
    ExpectInStep(db());
    auto found = [&](const std::string& kw) {
        MemberQuery q;
        q.Keyword = kw;
        auto all = repo->ListAll(q);
        EXPECT_TRUE(all) << all.error().Text();
        return all ? Sorted(*all) : Ids{};
    };
    // One keyword for each way in: the whole name, two characters, one character, the phone's end,
    // the initials and a start of the full pinyin.
    for (const char* kw : {"李逍遥", "逍遥", "遥", "6666", "lxy", "lixiaoy"})
        EXPECT_EQ(found(kw), Ids{id}) << kw;
    // No other nickname contains 三丰, so a hit would come from a piece of the old name left behind.
    EXPECT_EQ(found("三丰"), Ids{});

    ASSERT_TRUE(repo->Delete(id));
    EXPECT_EQ(found("逍遥"), Ids{});
    ExpectSameAsPlainScan(tdb_.db, "after a delete");
    // The restore and, further down, the removal are plain SQL, so the structures have to follow
    // writes that do not pass through the repository.
    ASSERT_TRUE(db().Exec("UPDATE `members` SET `deleted_at` = 0 WHERE `id` = ?", {id}));
    EXPECT_EQ(found("逍遥"), Ids{id});
    EXPECT_EQ(found("6666"), Ids{id});
    ExpectSameAsPlainScan(tdb_.db, "after a restore");

    ASSERT_TRUE(db().Exec("DELETE FROM `members` WHERE `id` = ?", {id}));
    EXPECT_EQ(found("逍遥"), Ids{});
    ExpectSameAsPlainScan(tdb_.db, "after a removal");
    ExpectInStep(db());
}

TL_INSTANTIATE_FOR_ENGINES(MemberSearchTest);

class MemberSearchMigrationTest : public ::testing::TestWithParam<Engine> {};

TEST_P(MemberSearchMigrationTest, TheMigrationFillsTheStructuresOfAnExistingFile) {
    auto tdb = testing::OpenTestDatabase(GetParam());
    if (!tdb.skipReason.empty()) GTEST_SKIP() << tdb.skipReason;
    ASSERT_TRUE(tdb.db);
    // The tables as a program without the search structures left them.
    for (const auto* t : model::SchemaTables())
        ASSERT_TRUE(platform::sql::MigrateTable(*tdb.db, *t)) << t->name;
    // Stored before the migration runs, so nothing has kept pieces for these rows and the
    // migration must read them from `members`.
    SeedShop(*tdb.db);
    model::MigrateOptions options;
    options.initialPassword = testing::kTestInitialPassword;
    ASSERT_TRUE(model::AutoMigrate(*tdb.db, infra::logger::NewDiscard(), base::SystemClock(), options));
    ExpectSameAsPlainScan(tdb.db, "after the migration");
    ExpectInStep(*tdb.db);
    // A second run changes nothing and keeps them.
    ASSERT_TRUE(model::AutoMigrate(*tdb.db, infra::logger::NewDiscard(), base::SystemClock(), options));
    ExpectSameAsPlainScan(tdb.db, "after a second migration");
    if (GetParam() != Engine::SQLite) return;
    // The pieces as an earlier version kept them, without the live mark.
    const std::string grams(model::kMemberNicknameGrams);
    // The table created next starts empty and no member is written afterwards, so the pieces found
    // below can come only from the migration that follows.
    ASSERT_TRUE(tdb.db->Exec("DROP TABLE " + grams));
    ASSERT_TRUE(
        tdb.db->Exec("CREATE TABLE " + grams +
                     " (gram TEXT NOT NULL, member_id INTEGER NOT NULL, PRIMARY KEY (gram, member_id)) "
                     "WITHOUT ROWID"));
    ASSERT_TRUE(model::AutoMigrate(*tdb.db, infra::logger::NewDiscard(), base::SystemClock(), options));
    ExpectSameAsPlainScan(tdb.db, "after the pieces of an earlier version");
    ExpectInStep(*tdb.db);
}

TL_INSTANTIATE_FOR_ENGINES(MemberSearchMigrationTest);

// Gives null after recording a failure, so callers test the pointer before use. At most one
// connection is open on the file.
std::shared_ptr<DB> OpenDataFile(const std::filesystem::path& path) {
    platform::sql::SQLiteOptions o;
    o.target = infra::sqlite::EncryptedDSN(path);
    o.limits.maxOpen = 1;
    auto db = DB::OpenSQLite(o);
    EXPECT_TRUE(db) << db.error().Text();
    return db ? *db : nullptr;
}

// A backup carries the search structures; restoring it drops them from the
// copy (no trigger or virtual table of a file comes across) and the
// migration that follows every restore builds them from the restored rows.
TEST(MemberSearchRestoreTest, ARestoredBackupIsSearchedThroughFreshStructures) {
    testing::TempDir dir;
    const auto live = dir.path() / "tellam.db";
    const auto backup = dir.path() / "backup.db";
    model::MigrateOptions options;
    options.initialPassword = testing::kTestInitialPassword;
    auto migrate = [&](const std::shared_ptr<DB>& db) {
        ASSERT_TRUE(model::AutoMigrate(*db, infra::logger::NewDiscard(), base::SystemClock(), options));
    };
    {
        // Held in a block of its own: the file is filled, closed and let go before the manager
        // copies it and later restores over it.
        auto db = OpenDataFile(live);
        ASSERT_TRUE(db);
        migrate(db);
        SeedShop(*db);
        db->Close();
    }
    // The two managers differ in the list of known objects. The first is given none and must
    // refuse the backup, which also shows that the backup carries the search structures; the
    // second accepts the same file.
    infra::backup::Manager plainChecks(infra::logger::NewDiscard(), live);
    infra::backup::Manager manager(infra::logger::NewDiscard(), live, {}, model::MemberSearchObjects());
    ASSERT_TRUE(manager.BackupTo({}, backup));
    auto refused = plainChecks.Validate(backup);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(infra::backup::ErrForeignSchema)) << refused.error().Text();

    auto restored = manager.RestoreFrom({}, backup);
    ASSERT_TRUE(restored) << restored.error().Text();
    auto db = OpenDataFile(live);
    ASSERT_TRUE(db);
    migrate(db);
    ExpectSameAsPlainScan(db, "after a restore from a backup");
    ExpectInStep(*db);
    db->Close();
}

}  // namespace
}  // namespace tellam::repository
