#include "repository/member/member_repository.h"

#include <chrono>
#include <set>
#include <unordered_map>

#include "base/text.h"
#include "model/dates.h"
#include "model/record_store.h"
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
    into.Args.insert(into.Args.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
}

std::string OrderBy(const MemberQuery& q) {
    std::string column = q.SortBy == "balance"          ? "`balance`"
                         : q.SortBy == "lastConsumeAt"  ? "`last_consume_at`"
                         : q.SortBy == "lastRechargeAt" ? "`last_recharge_at`"
                                                        : "`created_at`";
    std::string dir = q.SortOrder == "asc" ? " ASC" : " DESC";
    return "ORDER BY " + column + dir + ", `id` DESC";
}

}  // namespace

SqlCond MemberConds(platform::sql::Dialect d, const MemberQuery& q) {
    SqlCond c;
    if (std::string kw = base::TrimSpace(q.Keyword); !kw.empty()) {
        SqlCond k = MemberKeywordCond(d, kw);
        And(c, k.Text, std::move(k.Args));
    }
    if (q.LevelID != 0) And(c, "`level_id` = ?", {q.LevelID});
    if (q.LastConsumeBefore) And(c, "(`last_consume_at` IS NULL OR `last_consume_at` < ?)", {*q.LastConsumeBefore});
    if (q.BirthdayMonth >= 1 && q.BirthdayMonth <= 12) {
        And(c, "`birthday` IS NOT NULL AND " + MonthExpr(d, "`birthday`") + " = ?", {q.BirthdayMonth});
    }
    if (q.BalanceMin != 0) And(c, "`balance` >= ?", {q.BalanceMin});
    if (q.BalanceMax != 0) And(c, "`balance` <= ?", {q.BalanceMax});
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
                                         {"gender", p.Gender},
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
    SqlCond c = MemberConds(db_->dialect(), q);
    MemberPage page;
    auto row = TL_TRY(db_->QueryRow("SELECT COUNT(`id`) FROM `members` WHERE " +
                                        (c.Text.empty() ? std::string() : "(" + c.Text + ") AND ") +
                                        Member::Layout().LiveCondition(),
                                    c.Args));
    page.Total = row ? row->Get<int64_t>(0) : 0;
    // Offsets from the caller's page as given; a page before the first or a
    // negative size would be refused by the engine, so they read as empty.
    if (q.Page < 1 || q.PageSize < 1) return page;
    Args args = c.Args;
    AppendPage(args, q.Page, q.PageSize);
    page.Rows = TL_TRY(model::Select<Member>(*db_, c.Text, args, OrderBy(q) + " LIMIT ? OFFSET ?"));
    TL_CHECK(LoadLevels(page.Rows));
    return page;
}

Result<std::vector<Member>> MemberRepository::ListAll(const MemberQuery& q) const {
    SqlCond c = MemberConds(db_->dialect(), q);
    auto rows = TL_TRY(model::Select<Member>(*db_, c.Text, c.Args, "ORDER BY `created_at` DESC, `id` DESC"));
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
    auto total = TL_TRY(db_->QueryRow("SELECT COALESCE(SUM(`balance`), 0) AS `total` FROM `members` WHERE " + live));
    s.TotalBalance = total ? total->Get<int64_t>(0) : 0;
    auto groups = TL_TRY(db_->Query(
        "SELECT `level_id` AS `level_id`, COUNT(*) AS `cnt`, COALESCE(SUM(`balance`), 0) AS `balance` FROM "
        "`members` WHERE " +
        live + " GROUP BY `level_id`"));
    for (const auto& g : groups.rows) s.ByLevel.push_back({g.Get<uint64_t>(0), g.Get<int64_t>(1), g.Get<int64_t>(2)});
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
