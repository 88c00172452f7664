#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/member_level.h"
#include "repository/member/member_level_repository.h"
#include "service/member/member_records.h"

namespace tellam::service {

inline const Error ErrNoMemberLevel = Error::New("至少需要保留一个会员等级");
inline const Error ErrMemberLevelInUse = Error::New("仍有会员在使用该等级，请先调整这些会员的等级");

inline constexpr size_t kMaxMemberLevels = 20;

struct MemberLevelPlan {
    repository::MemberLevelChanges Changes;
    std::vector<std::string> Warnings;
};

// A discount as the editor shows it: the basis points as tenths in their
// shortest exact decimal, then "折" (9500 -> "9.5折", 8850 -> "8.85折").
std::string DiscountText(int64_t basisPoints);

// The rules of the list as a whole, then the warnings about discounts that
// do not grow with the level.
[[nodiscard]] Result<std::vector<std::string>> ValidateLevels(const std::vector<MemberLevelItem>& inputs);

// What to create, update and delete to turn `stored` into `inputs`.
repository::MemberLevelChanges DiffLevels(const std::vector<model::MemberLevel>& stored,
                                          const std::vector<MemberLevelItem>& inputs);

// The ordered member levels, edited as one list.
class MemberLevelService {
public:
    explicit MemberLevelService(std::shared_ptr<repository::MemberLevelRepository> repo) : repo_(std::move(repo)) {}

    [[nodiscard]] Result<std::vector<MemberLevelResponse>> List() const;
    // The warnings of the list, writing nothing.
    [[nodiscard]] Result<std::vector<std::string>> Check(const std::vector<MemberLevelItem>& inputs) const;
    // Replaces the stored list; the stored list read back, with the warnings.
    [[nodiscard]] Result<MemberLevelSaveResponse> Save(const std::vector<MemberLevelItem>& inputs) const;

    // Validates, reads the stored list, diffs, and refuses to delete a level
    // that live members still use.
    [[nodiscard]] Result<MemberLevelPlan> PlanChanges(const std::vector<MemberLevelItem>& inputs) const;

private:
    [[nodiscard]] Status EnsureDeletable(const std::vector<model::MemberLevel>& stored,
                                         const std::vector<uint64_t>& deleteIDs) const;

    std::shared_ptr<repository::MemberLevelRepository> repo_;
};

std::shared_ptr<MemberLevelService> NewMemberLevelService(std::shared_ptr<repository::MemberLevelRepository> repo);

}  // namespace tellam::service
