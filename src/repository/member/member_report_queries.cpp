// The member figures of the dashboard, the balance statistics and the
// business summary.
#include <string>

#include "model/record_store.h"
#include "repository/member/member_repository.h"

namespace tellam::repository {

using model::Member;
using model::TimePoint;

namespace {

// Tested in this order on the balance in fen.
constexpr std::string_view kBucketExpr =
    "CASE WHEN `balance` <= 0 THEN 'zero' WHEN `balance` < 10000 THEN 'under100' WHEN `balance` < 50000 THEN "
    "'100to500' WHEN `balance` < 100000 THEN '500to1000' WHEN `balance` < 500000 THEN '1000to5000' ELSE 'over5000' "
    "END";

}  // namespace

Result<int64_t> MemberRepository::SumBalance() const {
    auto row = TL_TRY(db_->QueryRow("SELECT COALESCE(SUM(`balance`), 0) AS `total` FROM `members` WHERE " +
                                    Member::Layout().LiveCondition()));
    return row ? row->Get<int64_t>(0) : 0;
}

Result<int64_t> MemberRepository::CountBalancePositive() const {
    return model::Count<Member>(*db_, "`balance` > 0", {});
}

Result<int64_t> MemberRepository::CountAll() const { return model::Count<Member>(*db_, {}, {}); }

Result<int64_t> MemberRepository::CountCreatedBetween(TimePoint start, TimePoint end) const {
    return model::Count<Member>(*db_, "`created_at` >= ? AND `created_at` < ?", {start, end});
}

Result<std::vector<MemberBalanceBucket>> MemberRepository::BalanceBuckets() const {
    const std::string bucket(kBucketExpr);
    auto rows = TL_TRY(db_->Query("SELECT " + bucket +
                                  " AS `bucket`, COUNT(*) AS `cnt`, COALESCE(SUM(`balance`), 0) AS `amount` FROM "
                                  "`members` WHERE " +
                                  Member::Layout().LiveCondition() + " GROUP BY " + bucket + " ORDER BY " + bucket));
    std::vector<MemberBalanceBucket> out;
    out.reserve(rows.size());
    for (const auto& r : rows.rows) out.push_back({r.Get<std::string>(0), r.Get<int64_t>(1), r.Get<int64_t>(2)});
    return out;
}

}  // namespace tellam::repository
