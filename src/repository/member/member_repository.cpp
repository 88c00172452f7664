#include "repository/member/member_repository.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <unordered_map>

#include "base/text.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/dialect.h"
#include "repository/in_list.h"
#include "repository/list_query.h"

namespace tellam::repository {

using model::Member;
using platform::sql::Args;

namespace {

void And(SqlCond& into, std::string_view text, Args args = {}) {
    if (!into.Text.empty()) into.Text += " AND ";
    into.Text += text;
    into.Args.insert(into.Args.end(), std::make_move_iterator(args.begin()),
                     std::make_move_iterator(args.end()));
}

bool ByCreation(const MemberQuery& q) {
    return q.SortBy != "balance" && q.SortBy != "lastConsumeAt" && q.SortBy != "lastRechargeAt";
}

std::string SortDirection(const MemberQuery& q) { return q.SortOrder == "asc" ? " ASC" : " DESC"; }

std::string OrderBy(const MemberQuery& q) {
    std::string column = q.SortBy == "balance"          ? "`balance`"
                         : q.SortBy == "lastConsumeAt"  ? "`last_consume_at`"
                         : q.SortBy == "lastRechargeAt" ? "`last_recharge_at`"
                                                        : "`created_at`";
    return "ORDER BY " + column + SortDirection(q) + ", `id` DESC";
}

// The conditions of a list, with the keyword's candidates and parts apart
// (empty when the keyword has none); `Others` are the conditions besides
// the keyword's test, which `Where` holds with them.
struct MemberFilter {
    SqlCond Candidates;
    std::vector<MemberKeywordPart> Parts;
    SqlCond Where;
    SqlCond Others;
};

MemberFilter Filter(platform::sql::Dialect d, const MemberQuery& q) {
    MemberFilter f;
    if (std::string kw = base::TrimSpace(q.Keyword); !kw.empty()) {
        MemberKeywordSearch k = MemberKeywordParts(d, kw);
        f.Candidates = std::move(k.Candidates);
        f.Parts = std::move(k.Parts);
        f.Where = std::move(k.Test);
    }
    SqlCond& c = f.Others;
    if (q.LevelID != 0) And(c, "`level_id` = ?", {q.LevelID});
    if (q.LastConsumeBefore)
        And(c, "(`last_consume_at` IS NULL OR `last_consume_at` < ?)", {*q.LastConsumeBefore});
    if (q.BirthdayMonth >= 1 && q.BirthdayMonth <= 12) {
        And(c, "`birthday` IS NOT NULL AND " + MonthExpr(d, "`birthday`") + " = ?", {q.BirthdayMonth});
    }
    if (q.BalanceMin != 0) And(c, "`balance` >= ?", {q.BalanceMin});
    if (q.BalanceMax != 0) And(c, "`balance` <= ?", {q.BalanceMax});
    if (!c.Text.empty()) {
        And(f.Where, c.Text, c.Args);
        // The other conditions read the member rows.
        if (std::any_of(f.Parts.begin(), f.Parts.end(), [](const auto& p) { return !p.MemberColumns; }))
            f.Parts.clear();
    }
    return f;
}

// A SELECT from each of the keyword's parts, with the other conditions and
// the live mark, joined by `glue`: of COUNT(*), or else of the member's id
// and joining time as `member_id` and `member_created_at`; their values go
// to `args`.
std::string FromParts(const MemberFilter& f, bool count, std::string_view glue, Args& args) {
    std::string out;
    for (const auto& part : f.Parts) {
        if (!out.empty()) out += glue;
        const std::string columns =
            count ? "COUNT(*)" : part.ID + " AS `member_id`, " + part.CreatedAt + " AS `member_created_at`";
        out += "SELECT " + columns + " FROM " + part.From.Text + " WHERE (" + part.Where.Text + ")";
        if (!f.Others.Text.empty()) out += " AND (" + f.Others.Text + ")";
        out += " AND " + Member::Layout().LiveCondition();
        for (const auto* a : {&part.From.Args, &part.Where.Args, &f.Others.Args})
            args.insert(args.end(), a->begin(), a->end());
    }
    return out;
}

// The live members among the candidates that pass the conditions, read
// candidate by candidate: CROSS JOIN keeps the candidates the outer loop on
// SQLite, whose planner would otherwise, lacking statistics, take the
// deletion stamp for the narrower index and read every member. The
// candidates' column is `member_id`, so the unqualified columns of the
// conditions are those of `members`.
std::string FromCandidates(const MemberFilter& f) {
    std::string out =
        "(" + f.Candidates.Text + ") AS `c` CROSS JOIN `members` ON `members`.`id` = `c`.`member_id` WHERE ";
    if (!f.Where.Text.empty()) out += "(" + f.Where.Text + ") AND ";
    return out + Member::Layout().LiveCondition();
}

Args CandidateArgs(const MemberFilter& f) {
    Args args = f.Candidates.Args;
    args.insert(args.end(), f.Where.Args.begin(), f.Where.Args.end());
    return args;
}

// Above this many matches per row of the page's reach, walking the creation
// order finds the page sooner than sorting every match: the walk reads about
// reach × members / matches rows, at most a hundredth of the members.
constexpr int64_t kWalkRatio = 100;

// One page of the members among the candidates, `total` of them matching.
Result<std::vector<Member>> PageOfCandidates(platform::sql::DB& db, const MemberFilter& f,
                                             const MemberQuery& q, int64_t total) {
    const int64_t per = total / kWalkRatio;
    if (ByCreation(q) && q.PageSize <= per && q.Page <= per / q.PageSize) {
        // Down the index of the creation order, each member tested as it
        // comes, until the page is full: the test decides by itself.
        Args args = f.Where.Args;
        AppendPage(args, q.Page, q.PageSize);
        return model::SelectRows<Member>(db,
                                         model::SelectFrom<Member>() + " INDEXED BY `" +
                                             std::string(model::kMemberLiveCreatedIndex) + "` WHERE (" +
                                             f.Where.Text + ") AND " + Member::Layout().LiveCondition() +
                                             " " + OrderBy(q) + " LIMIT ? OFFSET ?",
                                         args);
    }
    if (ByCreation(q) && !f.Parts.empty()) {
        // The page's ids from the parts' joining times, which their indexes
        // and the piece table hold, then their rows. No member is in two
        // parts.
        Args args;
        std::string ids = FromParts(f, false, " UNION ALL ", args);
        AppendPage(args, q.Page, q.PageSize);
        return model::SelectRows<Member>(
            db,
            "SELECT " + Member::Layout().ColumnList() + " FROM (" + ids + " ORDER BY `member_created_at`" +
                SortDirection(q) + ", `member_id` DESC LIMIT ? OFFSET ?) AS `p` CROSS JOIN `members` ON " +
                "`members`.`id` = `p`.`member_id` " + OrderBy(q),
            args);
    }
    // The page's ids from the sort columns of every match, then their rows.
    Args args = CandidateArgs(f);
    AppendPage(args, q.Page, q.PageSize);
    return model::SelectRows<Member>(
        db,
        "SELECT " + Member::Layout().ColumnList() + " FROM (SELECT `members`.`id` AS `member_id` FROM " +
            FromCandidates(f) + " " + OrderBy(q) +
            " LIMIT ? OFFSET ?) AS `p` CROSS JOIN `members` ON `members`.`id` = `p`.`member_id` " +
            OrderBy(q),
        args);
}

// The matches of a keyword with parts: the sum of each part's count.
Result<platform::sql::Rows> CountParts(platform::sql::DB& db, const MemberFilter& f) {
    Args args;
    std::string parts = FromParts(f, true, ") + (", args);
    return db.Query("SELECT (" + parts + ") AS `total`", args);
}

}  // namespace

SqlCond MemberConds(platform::sql::Dialect d, const MemberQuery& q) {
    MemberFilter f = Filter(d, q);
    if (f.Candidates.Text.empty()) return std::move(f.Where);
    SqlCond c{"`id` IN (" + f.Candidates.Text + ")", std::move(f.Candidates.Args)};
    And(c, f.Where.Text, std::move(f.Where.Args));
    return c;
}

Result<std::optional<Member>> MemberRepository::FindByPhone(std::string_view phone) const {
    auto rows = TL_TRY(model::Select<Member>(*db_, "`phone` = ?", {phone}, "ORDER BY `id` LIMIT 1"));
    if (rows.empty()) return std::optional<Member>();
    return std::optional<Member>(std::move(rows.front()));
}

Result<std::vector<Member>> MemberRepository::FindByNickname(std::string_view nickname) const {
    return model::Select<Member>(*db_, "`nickname` = ?", {nickname});
}

Result<std::optional<Member>> MemberRepository::FindByID(uint64_t id) const {
    auto rows = TL_TRY(model::Select<Member>(*db_, "`id` = ?", {id}));
    if (rows.empty()) return std::optional<Member>();
    TL_CHECK(LoadLevels(rows));
    return std::optional<Member>(std::move(rows.front()));
}

Status MemberRepository::Create(Member& m) const { return model::Insert(*db_, m, clock_.Now()); }

Status MemberRepository::UpdateRemark(uint64_t id, std::string_view remark) const {
    TL_TRY(model::UpdateColumns<Member>(*db_, id, {{"remark", remark}}, clock_.Now()));
    return Ok();
}

Status MemberRepository::UpdateProfile(uint64_t id, const MemberProfileUpdate& p) const {
    TL_TRY(model::UpdateColumns<Member>(*db_, id,
                                        {{"nickname", p.Nickname},
                                         {"nickname_pinyin", p.NicknamePinyin},
                                         {"nickname_initial", p.NicknameInitial},
                                         {"phone", p.Phone},
                                         {"wechat_id", p.WechatID},
                                         {"gender", p.Gender.str()},
                                         {"birthday", p.Birthday}},
                                        clock_.Now()));
    return Ok();
}

Status MemberRepository::UpdateLevel(uint64_t id, uint64_t levelID) const {
    TL_TRY(model::UpdateColumns<Member>(*db_, id, {{"level_id", levelID}}, clock_.Now()));
    return Ok();
}

Result<int64_t> MemberRepository::Delete(uint64_t id) const {
    return model::SoftDeleteByID<Member>(*db_, id, clock_.Now());
}

Result<MemberPage> MemberRepository::List(const MemberQuery& q) const {
    MemberFilter f = Filter(db_->dialect(), q);
    const bool candidates = !f.Candidates.Text.empty();
    MemberPage page;
    auto count = TL_TRY(
        !f.Parts.empty() ? CountParts(*db_, f)
        : candidates ? db_->Query("SELECT COUNT(*) AS `total` FROM " + FromCandidates(f), CandidateArgs(f))
                     : db_->Query("SELECT COUNT(`id`) AS `total` FROM `members` WHERE " +
                                      (f.Where.Text.empty() ? std::string() : "(" + f.Where.Text + ") AND ") +
                                      Member::Layout().LiveCondition(),
                                  f.Where.Args));
    page.Total = TL_TRY(ReadValueByAlias<int64_t>(count, "total"));
    // Offsets from the caller's page as given; a page before the first or a
    // negative size would be refused by the engine, so they read as empty.
    if (q.Page < 1 || q.PageSize < 1) return page;
    if (candidates) {
        page.Rows = TL_TRY(PageOfCandidates(*db_, f, q, page.Total));
    } else {
        Args args = f.Where.Args;
        AppendPage(args, q.Page, q.PageSize);
        page.Rows = TL_TRY(model::Select<Member>(*db_, f.Where.Text, args, OrderBy(q) + " LIMIT ? OFFSET ?"));
    }
    TL_CHECK(LoadLevels(page.Rows));
    return page;
}

Result<std::vector<Member>> MemberRepository::ListAll(const MemberQuery& q) const {
    MemberFilter f = Filter(db_->dialect(), q);
    std::vector<Member> rows;
    if (f.Candidates.Text.empty()) {
        rows = TL_TRY(model::Select<Member>(*db_, f.Where.Text, f.Where.Args, kNewestFirst));
    } else {
        rows = TL_TRY(model::SelectRows<Member>(*db_,
                                                "SELECT " + Member::Layout().ColumnList() + " FROM " +
                                                    FromCandidates(f) + " " + std::string(kNewestFirst),
                                                CandidateArgs(f)));
    }
    TL_CHECK(LoadLevels(rows));
    return rows;
}

Result<MemberStats> MemberRepository::Stats(model::TimePoint today, model::TimePoint windowStart) const {
    const std::string live = Member::Layout().LiveCondition();
    auto count = [&](std::string cond, Args args) -> Result<int64_t> {
        return model::Count<Member>(*db_, cond, args);
    };
    MemberStats s;
    s.Total = TL_TRY(count({}, {}));
    // Tomorrow's midnight, found from the middle of tomorrow so that a day
    // made longer or shorter by a clock change still ends at its midnight.
    model::TimePoint tomorrow = model::NormalizeDate(today + std::chrono::hours(36));
    s.NewToday = TL_TRY(count("`created_at` >= ? AND `created_at` < ?", {today, tomorrow}));
    s.NewLast30Days = TL_TRY(count("`created_at` >= ?", {windowStart}));
    s.ActiveLast30Days = TL_TRY(count("`last_consume_at` >= ?", {windowStart}));
    auto total = TL_TRY(db_->Query("SELECT COALESCE(SUM(`balance`), 0) AS `total` FROM `members` WHERE " + live));
    s.TotalBalance = TL_TRY(ReadValueByAlias<int64_t>(total, "total"));
    auto groups = TL_TRY(db_->Query(
        "SELECT `level_id` AS `level_id`, COUNT(*) AS `cnt`, COALESCE(SUM(`balance`), 0) AS `balance` FROM "
        "`members` WHERE " +
        live + " GROUP BY `level_id`"));
    s.ByLevel = TL_TRY(ReadByAlias<MemberLevelStat>(groups, Alias("level_id", &MemberLevelStat::LevelID),
                                                    Alias("cnt", &MemberLevelStat::Cnt),
                                                    Alias("balance", &MemberLevelStat::Balance)));
    return s;
}

Status MemberRepository::LoadLevels(std::vector<Member>& members) const {
    std::set<uint64_t> ids;
    for (const auto& m : members) {
        if (m.LevelID != 0) ids.insert(m.LevelID);
    }
    if (ids.empty()) return Ok();
    Args args;
    std::string marks = InMarks(std::vector<uint64_t>(ids.begin(), ids.end()), args);
    auto levels = TL_TRY(model::Select<model::MemberLevel>(*db_, "`id` IN (" + marks + ")", args));
    std::unordered_map<uint64_t, const model::MemberLevel*> byID;
    for (const auto& l : levels) byID.emplace(l.ID, &l);
    for (auto& m : members) {
        if (auto it = byID.find(m.LevelID); it != byID.end()) m.Level = *it->second;
    }
    return Ok();
}

std::shared_ptr<MemberRepository> NewMemberRepository(std::shared_ptr<platform::sql::DB> db,
                                                      const base::Clock& clock) {
    return std::make_shared<MemberRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
