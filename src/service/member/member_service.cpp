/*
 * Applies the rules for member records on top of the member, level and bill repositories. Methods
 * that act on an existing member's id go through GetByID first, so an unknown id fails with
 * ErrMemberNotFound before anything else is looked at. Writes do their checks and parsing first
 * and end in one repository call, so a refused request leaves nothing changed. Errors travel back
 * through Result and Status, except in List, where a failed bill count does not fail the page.
 */
#include "service/member/member_service.h"

#include <chrono>
#include <map>
#include <optional>

#include "infra/searchkeys/pinyin.h"
#include "model/dates.h"

namespace tellam::service {

using model::Member;

namespace {

// An empty text is a success without a date, which lets a profile update clear a stored birthday.
// Text that ParseDate refuses is an error; the cause stays wrapped inside, so a caller can still
// match it with Is.
Result<std::optional<model::TimePoint>> ReadBirthday(const std::string& text) {
    if (text.empty()) return std::optional<model::TimePoint>();
    auto t = model::ParseDate(text);
    if (!t) return Fail(Error::Wrap("生日格式无效", t.error()));
    return std::optional<model::TimePoint>(*t);
}

// Create and UpdateProfile both pass through here, so an omitted gender is stored as kSecret
// instead of as an empty value. A non-empty value is passed on unchecked.
model::Gender GenderOrSecret(const model::Gender& g) { return g.empty() ? model::Gender(model::Gender::kSecret) : g; }

}  // namespace

MemberLevelResponse MemberLevelResponse::Of(const model::MemberLevel& l) {
    return {l.ID, l.CreatedAt, l.UpdatedAt, l.Name, l.Discount, l.Desc};
}

// A member without a birthday shows an empty string, and one whose Level is not loaded shows a
// default level, while LevelID still carries the stored id. ConsumeCount is copied as it stands,
// so List has to set it before converting.
MemberInfoResponse MemberInfoResponse::Of(const model::Member& m) {
    return {
        .ID = m.ID,
        .CreatedAt = m.CreatedAt,
        .UpdatedAt = m.UpdatedAt,
        .Nickname = m.Nickname,
        .Phone = m.Phone,
        .WechatID = m.WechatID,
        .Gender = m.Gender,
        .Birthday = m.Birthday ? model::FormatDate(*m.Birthday) : std::string(),
        .LevelID = m.LevelID,
        .Level = m.Level ? MemberLevelResponse::Of(*m.Level) : MemberLevelResponse{},
        .Remark = m.Remark,
        .Balance = m.Balance,
        .TotalRecharge = m.TotalRecharge,
        .TotalGift = m.TotalGift,
        .Points = m.Points,
        .LastRechargeAt = m.LastRechargeAt,
        .LastConsumeAt = m.LastConsumeAt,
        .ConsumeCount = m.ConsumeCount,
    };
}

// A failed read is passed on as it is; a level that is absent becomes ErrMemberLevelNotFound.
// Create does this lookup itself because it needs the level row afterwards.
Status MemberService::RequireLevel(uint64_t levelID) const {
    auto level = TL_TRY(levels_->FindByID(levelID));
    if (!level) return Fail(ErrMemberLevelNotFound);
    return Ok();
}

Result<Member> MemberService::Create(const MemberCreateRequest& in, uint64_t operatorID) const {
    auto level = TL_TRY(levels_->FindByID(in.LevelID));
    if (!level) return Fail(ErrMemberLevelNotFound);
    if (TL_TRY(members_->FindByPhone(in.Phone))) return Fail(ErrMemberPhoneTaken);

    Member m;
    // The search keys derive from the nickname and must be rewritten whenever it changes, as
    // UpdateProfile does. "张三" gives "zhangsan" and "zs"; an empty nickname gives empty keys.
    auto keys = infra::searchkeys::Index(in.Nickname);
    m.Nickname = in.Nickname;
    m.NicknamePinyin = keys.full;
    m.NicknameInitial = keys.initials;
    m.Phone = in.Phone;
    m.WechatID = in.WechatID;
    m.LevelID = in.LevelID;
    m.Remark = in.Remark;
    m.AdminID = operatorID;
    m.Gender = GenderOrSecret(in.Gender);
    // Parsed before the insert, so a date such as 1990-02-30 fails with no member written.
    m.Birthday = TL_TRY(ReadBirthday(in.Birthday));
    TL_CHECK(members_->Create(m));
    // Reuses the level read above, so the caller gets a complete member without a second read.
    // `level` is moved from here and must not be used afterwards.
    m.Level = std::move(*level);
    return m;
}

Result<Member> MemberService::GetByID(uint64_t id) const {
    auto m = TL_TRY(members_->FindByID(id));
    if (!m) return Fail(ErrMemberNotFound);
    return std::move(*m);
}

Result<MemberInfoResponse> MemberService::Info(uint64_t id) const {
    return MemberInfoResponse::Of(TL_TRY(GetByID(id)));
}

Result<MemberRecordCountsResponse> MemberService::RecordCounts(uint64_t id,
                                                               const MemberRecordCounters& counters) const {
    // The member itself is dropped; this is the existence check. Without it an unknown id would go
    // to the counters instead of failing.
    TL_TRY(GetByID(id));
    // Calling an empty std::function throws, so an unset counter is answered with 0.
    auto count = [id](const MemberRecordCounters::Count& c) -> Result<int64_t> {
        if (!c) return int64_t{0};
        return c(id);
    };
    return MemberRecordCountsResponse{
        .Bills = TL_TRY(count(counters.bills)),
        .Recharges = TL_TRY(count(counters.recharges)),
        .Withdrawals = TL_TRY(count(counters.withdrawals)),
        .Trades = TL_TRY(count(counters.trades)),
        .Points = TL_TRY(count(counters.points)),
    };
}

Result<std::vector<Member>> MemberService::FindByNickname(std::string_view nickname) const {
    return members_->FindByNickname(nickname);
}

Status MemberService::UpdateRemark(uint64_t id, std::string_view remark) const {
    TL_TRY(GetByID(id));
    return members_->UpdateRemark(id, remark);
}

// Replaces the profile as a whole instead of merging it: an empty nickname also empties both
// search keys, and an empty birthday removes the stored one.
Status MemberService::UpdateProfile(const MemberUpdateProfileRequest& in) const {
    auto current = TL_TRY(GetByID(in.ID));
    // An unchanged phone is not looked up: two live members sharing a phone
    // from before the unique index must still be able to edit their names.
    if (in.Phone != current.Phone && TL_TRY(members_->FindByPhone(in.Phone))) return Fail(ErrMemberPhoneTaken);
    repository::MemberProfileUpdate p;
    p.Nickname = in.Nickname;
    p.Phone = in.Phone;
    p.WechatID = in.WechatID;
    p.Gender = GenderOrSecret(in.Gender);
    auto keys = infra::searchkeys::Index(in.Nickname);
    p.NicknamePinyin = keys.full;
    p.NicknameInitial = keys.initials;
    p.Birthday = TL_TRY(ReadBirthday(in.Birthday));
    return members_->UpdateProfile(in.ID, p);
}

// The member is checked before the level, so a request with both ids unknown fails with
// ErrMemberNotFound.
Status MemberService::UpdateLevel(uint64_t id, uint64_t levelID) const {
    TL_TRY(GetByID(id));
    TL_CHECK(RequireLevel(levelID));
    return members_->UpdateLevel(id, levelID);
}

Status MemberService::Delete(uint64_t id) const {
    auto m = TL_TRY(GetByID(id));
    // Any non-zero balance blocks the delete, so -1 does as well as 1. Points are not looked at.
    if (m.Balance != 0) return Fail(ErrMemberHasBalance);
    TL_TRY(members_->Delete(id));
    return Ok();
}

Result<MemberListResponse> MemberService::List(const MemberListQuery& q) const {
    auto page = TL_TRY(members_->List(q));
    MemberListResponse out{page.Total, {}};
    // A page without rows still reports the total, and the bill count is not asked for an empty
    // list of ids.
    if (page.Rows.empty()) return out;
    std::vector<uint64_t> ids;
    ids.reserve(page.Rows.size());
    for (const auto& m : page.Rows) ids.push_back(m.ID);
    // One call counts for the whole page. The Result is kept instead of unwrapped with TL_TRY,
    // which would return the failure.
    auto counts = bills_->CountNormalByMemberIDs(ids);
    Ignore(counts, "账单笔数只是列表的附加信息，查不到时各会员显示 0 笔，名单照常返回");
    out.List.reserve(page.Rows.size());
    for (auto& m : page.Rows) {
        if (counts) {
            // A member missing from the map has no normal bills, which means 0 and not an error.
            auto it = counts->find(m.ID);
            m.ConsumeCount = it == counts->end() ? 0 : it->second;
        }
        out.List.push_back(MemberInfoResponse::Of(m));
    }
    return out;
}

// Copies just the keyword and level; other filters the request carries, such as BalanceMin, have
// no effect on the export.
Result<std::vector<Member>> MemberService::ListAll(const MemberExportRequest& filters) const {
    repository::MemberQuery only;
    only.Keyword = filters.Keyword;
    only.LevelID = filters.LevelID;
    return members_->ListAll(only);
}

Result<MemberStats> MemberService::Stats(model::TimePoint now) const {
    // For a `now` on 31 March, `today` is that day's midnight and `start` works out as 1 March's
    // midnight: noon on 31 March less 30 days is about noon on 1 March, cut back to its date.
    model::TimePoint today = model::NormalizeDate(now);
    // 30 calendar days back: from the middle of each day, so a clock change
    // in the window cannot move the start off its midnight.
    model::TimePoint start = model::NormalizeDate(today + std::chrono::hours(12) - std::chrono::days(30));
    auto raw = TL_TRY(members_->Stats(today, start));
    auto levels = TL_TRY(levels_->List());

    // Filled by position, so the order must follow the fields of MemberStats; those five share one
    // type, and a swap would go unnoticed.
    MemberStats s{raw.Total, raw.NewToday, raw.NewLast30Days, raw.ActiveLast30Days, raw.TotalBalance, {}};
    std::map<uint64_t, repository::MemberLevelStat> groups;
    for (const auto& g : raw.ByLevel) groups[g.LevelID] = g;
    // Walks the levels, not the groups, so a level without members still gets a row of zeros, in
    // the order the repository lists them.
    for (const auto& l : levels) {
        MemberStatLevel row{l.ID, l.Name, l.Discount, 0, 0};
        if (auto it = groups.find(l.ID); it != groups.end()) {
            row.Count = it->second.Cnt;
            row.Balance = it->second.Balance;
        }
        s.ByLevel.push_back(std::move(row));
    }
    // Members without a level are grouped under id 0, which is no real level. Their row comes
    // last, and is left out when there are none.
    if (auto it = groups.find(0); it != groups.end()) {
        s.ByLevel.push_back({0, std::string(kUnassignedLevelName), 0, it->second.Cnt, it->second.Balance});
    }
    return s;
}

// The service keeps the clock by reference, so the clock must outlive it.
std::shared_ptr<MemberService> NewMemberService(std::shared_ptr<repository::MemberRepository> members,
                                                std::shared_ptr<repository::MemberLevelRepository> levels,
                                                std::shared_ptr<repository::BillRepository> bills,
                                                const base::Clock& clock) {
    return std::make_shared<MemberService>(std::move(members), std::move(levels), std::move(bills), clock);
}

}  // namespace tellam::service
