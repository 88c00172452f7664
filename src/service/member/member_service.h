#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/member.h"
#include "service/member/member_import.h"
#include "service/member/member_import_book.h"
#include "service/member/member_records.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_level_repository.h"
#include "repository/member/member_repository.h"
#include "repository/record_errors.h"

namespace tellam::service {

inline const Error ErrMemberPhoneTaken = Error::New("该手机号已存在会员档案");
inline const Error ErrMemberLevelNotFound = Error::New("所选会员等级不存在");
using repository::ErrMemberNotFound;
inline const Error ErrMemberHasBalance = Error::New("会员仍有可用余额，请先清户后再删除");

inline constexpr std::string_view kUnassignedLevelName = "未分配等级";

// Every filter of the member list; the page's are a MemberListRequest.
using MemberListQuery = repository::MemberQuery;

// How many records of each kind one member has; each counts for a member
// id. The wiring gives them, so that the member screens need not hold the
// five services.
struct MemberRecordCounters {
    using Count = std::function<Result<int64_t>(uint64_t memberID)>;
    Count bills;
    Count recharges;
    Count withdrawals;
    Count trades;
    Count points;
};

struct MemberStatLevel {
    uint64_t LevelID = 0;
    std::string Name;
    int64_t DiscountBasisPoints = 0;
    int64_t Count = 0;
    int64_t Balance = 0;
};

struct MemberStats {
    int64_t Total = 0;
    int64_t NewToday = 0;
    int64_t NewLast30Days = 0;
    int64_t ActiveLast30Days = 0;
    int64_t TotalBalance = 0;
    std::vector<MemberStatLevel> ByLevel;
};

// The rules of member records. It validates nothing the bound service's
// request rules already cover and trims nothing; every change is one
// statement that runs after all checks.
class MemberService {
public:
    MemberService(std::shared_ptr<repository::MemberRepository> members,
                  std::shared_ptr<repository::MemberLevelRepository> levels,
                  std::shared_ptr<repository::BillRepository> bills, const base::Clock& clock)
        : members_(std::move(members)), levels_(std::move(levels)), bills_(std::move(bills)), clock_(clock) {}

    // The level is checked before the phone; the member is recorded as
    // created by `operatorID`.
    [[nodiscard]] Result<model::Member> Create(const MemberCreateRequest& req, uint64_t operatorID) const;
    [[nodiscard]] Result<model::Member> GetByID(uint64_t id) const;
    // The member as the pages show it.
    [[nodiscard]] Result<MemberInfoResponse> Info(uint64_t id) const;
    // Bills, recharges, withdrawals, trades and point records of a member
    // that exists, in that order; the first failure is the answer, and a
    // counter the build lacks counts nothing.
    [[nodiscard]] Result<MemberRecordCountsResponse> RecordCounts(uint64_t id,
                                                                  const MemberRecordCounters& counters) const;
    [[nodiscard]] Result<std::vector<model::Member>> FindByNickname(std::string_view nickname) const;
    [[nodiscard]] Status UpdateRemark(uint64_t id, std::string_view remark) const;
    [[nodiscard]] Status UpdateProfile(const MemberUpdateProfileRequest& req) const;
    [[nodiscard]] Status UpdateLevel(uint64_t id, uint64_t levelID) const;
    // Only a member whose balance is 0; history stays with the member's id.
    [[nodiscard]] Status Delete(uint64_t id) const;
    // The page with each member's count of normal bills. A failed count is
    // no reason to withhold the page: it comes back with counts of 0.
    [[nodiscard]] Result<MemberListResponse> List(const MemberListQuery& q) const;
    // Every member of the keyword and level, newest first (for the export).
    [[nodiscard]] Result<std::vector<model::Member>> ListAll(const MemberExportRequest& filters) const;
    // Today and the window of today and the 30 days before it, from the local
    // midnight of `now`'s date.
    [[nodiscard]] Result<MemberStats> Stats(model::TimePoint now) const;
    // Stats as of the clock's now.
    [[nodiscard]] Result<MemberStats> Stats() const { return Stats(clock_.Now()); }
    // Creates each row through Create on its own, in order: a failed row
    // undoes nothing and stops nothing. Only a failed read of the levels
    // fails the whole import (before any member is created).
    [[nodiscard]] Result<std::vector<MemberImportResult>> Import(const std::vector<MemberImportRow>& rows,
                                                                 uint64_t operatorID) const;
    // The workbook at `path` read and checked whole (a file that cannot be
    // read fails before any member is created), then its good rows imported
    // as Import does.
    [[nodiscard]] Result<MemberImportRun> ImportWorkbook(const std::filesystem::path& path,
                                                         const infra::validator::Validator& validator,
                                                         uint64_t operatorID) const;

private:
    [[nodiscard]] Status RequireLevel(uint64_t levelID) const;

    std::shared_ptr<repository::MemberRepository> members_;
    std::shared_ptr<repository::MemberLevelRepository> levels_;
    std::shared_ptr<repository::BillRepository> bills_;
    const base::Clock& clock_;
};

std::shared_ptr<MemberService> NewMemberService(std::shared_ptr<repository::MemberRepository> members,
                                                std::shared_ptr<repository::MemberLevelRepository> levels,
                                                std::shared_ptr<repository::BillRepository> bills,
                                                const base::Clock& clock);

}  // namespace tellam::service
