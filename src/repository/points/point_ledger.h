#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/member.h"
#include "model/point_record.h"
#include "platform/sql/db.h"

// The writers of the points ledger. They run inside a transaction that the
// caller opened and in which it has already locked the member's row, so that
// the balance they start from is the one that stands: the manual adjust
// below, and the recharge and recharge-cancel transactions.
namespace tellam::repository {

// The member row changed between the caller's locked read and the ledger
// write: the caller did not hold the row lock it promised.
inline const Error ErrPointsMoved = Error::New("会员积分已被其他操作改变，请刷新后重试");
inline const Error ErrPointsOverflow = Error::New("积分超出可记录的范围");

// One change to write: the rule that produced it (empty for a manual change),
// the signed points and the fen the rule computed from.
struct PointAwardInput {
    std::string Rule;
    int64_t Points = 0;
    int64_t BaseAmount = 0;
};

// Writes `awards` for `member` (as read with its row locked in `tx`): one
// update of the member's points to the sum, then one ledger row per award in
// order, each with the running balance before and after it. Afterwards
// `member.Points` holds the new balance for the caller's later steps. No
// awards: nothing is written. The first failing write ends it with the
// database's error, which the caller's rollback undoes.
[[nodiscard]] Status applyPointAwards(platform::sql::Tx& tx, platform::sql::TimePoint at, model::Member& member,
                                      const model::PointType& type, const std::vector<PointAwardInput>& awards,
                                      std::optional<uint64_t> rechargeID, std::string_view reason,
                                      uint64_t operatorID);

// Inserts `record` created at `at`.
[[nodiscard]] Status createPointRecord(platform::sql::Tx& tx, platform::sql::TimePoint at, model::PointRecord& record);

}  // namespace tellam::repository
