#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/admin.h"
#include "model/point_record.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// A manual change of `Points` (above 0) for the member, by account `AdminID`.
struct PointAddTx {
    uint64_t MemberID = 0;
    int64_t Points = 0;
    std::string Reason;
    uint64_t AdminID = 0;
};

struct PointDeductTx {
    uint64_t MemberID = 0;
    int64_t Points = 0;
    std::string Reason;
    uint64_t AdminID = 0;
};

// The member's points before and after a change; either may be negative.
struct PointBalances {
    int64_t PointsPre = 0;
    int64_t PointsPost = 0;

    bool operator==(const PointBalances&) const = default;
};

// Filters of the ledger; they combine with AND. Page and PageSize are at
// least 1 (callers fill their defaults).
struct PointQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    uint64_t MemberID = 0;  // 0: every member
    model::PointType Type;  // empty: every type
    std::string StartDate;  // "YYYY-MM-DD", from its local midnight; empty: open
    std::string EndDate;    // "YYYY-MM-DD", through its whole local day; empty: open
};

// One ledger row with the account that made it; no account when it was
// deleted or never existed.
struct PointLedgerRow {
    model::PointRecord Record;
    std::optional<model::Admin> Admin;
};

struct PointPage {
    std::vector<PointLedgerRow> Rows;
    int64_t Total = 0;
};

// The points ledger. A member's points move only together with the ledger
// rows that explain the move, so they always equal the sum of the member's
// deltas.
class PointRepository {
public:
    // `clock` stamps the changes and must outlive the repository.
    PointRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

    // One transaction that locks the member's row and writes a "manual_add"
    // row of +Points (Add) or a "deduct" row of −Points (Deduct). Nothing
    // stops at 0: a deduction may leave the balance negative. A missing or
    // deleted member fails with ErrRecordNotFound.
    [[nodiscard]] Result<PointBalances> Add(const PointAddTx& in);
    [[nodiscard]] Result<PointBalances> Deduct(const PointDeductTx& in);

    // Newest first (rows of one instant by descending id), the page `Page`
    // of `PageSize` rows, with the total of all matching rows. A date that is
    // not "YYYY-MM-DD" fails.
    [[nodiscard]] Result<PointPage> List(const PointQuery& q);

private:
    [[nodiscard]] Result<PointBalances> Adjust(uint64_t memberID, int64_t delta, const model::PointType& type,
                                               const std::string& reason, uint64_t adminID);

    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<PointRepository> NewPointRepository(std::shared_ptr<platform::sql::DB> db,
                                                    const base::Clock& clock);

}  // namespace tellam::repository
