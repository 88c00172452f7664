#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "infra/connector/member_records.h"
#include "model/member.h"
#include "platform/sql/db.h"
#include "repository/report_records.h"
#include "repository/member/member_keyword.h"

namespace tellam::repository {

// The member list's filters: the connector's member search record, which
// the search hands the member service as it is.
using MemberQuery = infra::connector::MemberQuery;

// The columns a profile change writes.
struct MemberProfileUpdate {
    std::string Nickname;
    std::string Phone;
    std::string WechatID;
    model::Gender Gender;
    std::optional<model::TimePoint> Birthday;  // absent clears it
    std::string NicknamePinyin;
    std::string NicknameInitial;
};

struct MemberLevelStat {
    uint64_t LevelID = 0;
    int64_t Cnt = 0;
    int64_t Balance = 0;
};

struct MemberStats {
    int64_t Total = 0;
    int64_t NewToday = 0;
    int64_t NewLast30Days = 0;
    int64_t ActiveLast30Days = 0;
    int64_t TotalBalance = 0;
    std::vector<MemberLevelStat> ByLevel;  // one row per level id among live members, 0 included
};

struct MemberPage {
    std::vector<model::Member> Rows;
    int64_t Total = 0;
};

// The conditions of a member list, joined with AND ("" when none), over the
// unqualified columns of `members`.
SqlCond MemberConds(platform::sql::Dialect d, const MemberQuery& q);

// The only reader and writer of `members` for the member screens. It never
// writes the money and activity columns: those move only inside the
// transactions of checkout, recharge, withdrawal and points. Every query sees
// live members only.
class MemberRepository {
public:
    MemberRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    [[nodiscard]] Result<std::optional<model::Member>> FindByPhone(std::string_view phone) const;
    [[nodiscard]] Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const;
    // With its level.
    [[nodiscard]] Result<std::optional<model::Member>> FindByID(uint64_t id) const;
    [[nodiscard]] Status Create(model::Member& m) const;
    // The updates and the delete do not look the row up: a missing or
    // deleted id changes nothing and is no error.
    [[nodiscard]] Status UpdateRemark(uint64_t id, std::string_view remark) const;
    [[nodiscard]] Status UpdateProfile(uint64_t id, const MemberProfileUpdate& p) const;
    [[nodiscard]] Status UpdateLevel(uint64_t id, uint64_t levelID) const;
    // Stamps the deletion, which frees the phone for a new member.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

    // The count, then the page, with levels. No default page or size.
    [[nodiscard]] Result<MemberPage> List(const MemberQuery& q) const;
    // Every member under the filters, newest first, with levels.
    [[nodiscard]] Result<std::vector<model::Member>> ListAll(const MemberQuery& q) const;
    // `today` and `windowStart` are local midnights.
    [[nodiscard]] Result<MemberStats> Stats(model::TimePoint today, model::TimePoint windowStart) const;

    // Report figures over live members.
    [[nodiscard]] Result<int64_t> CountAll() const;
    [[nodiscard]] Result<int64_t> CountCreatedBetween(model::TimePoint start, model::TimePoint end) const;
    // The live members' balances in one pass: their number, sum, the members
    // in credit, and every balance bucket ("zero", "under100", "100to500",
    // "500to1000", "1000to5000", "over5000") in that order, empty ones too.
    [[nodiscard]] Result<MemberBalanceOverview> BalanceOverview() const;

private:
    [[nodiscard]] Status LoadLevels(std::vector<model::Member>& members) const;

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<MemberRepository> NewMemberRepository(std::shared_ptr<platform::sql::DB> db,
                                                      const base::Clock& clock);

}  // namespace tellam::repository
