// The member figures of the dashboard, the balance statistics and the
// business summary.
#include <string>

#include "model/record_store.h"
#include "repository/member/member_repository.h"

namespace tellam::repository {

using model::Member;
using model::TimePoint;

namespace {

// The buckets by their upper bounds in fen, tested in order: "zero" takes a
// balance of 0 or below, "over5000" what is left.
struct Bucket {
    std::string_view name;
    int64_t below;
};
constexpr Bucket kBuckets[] = {{"zero", 1},           {"under100", 10000},   {"100to500", 50000},
                               {"500to1000", 100000}, {"1000to5000", 500000}};

}  // namespace

Result<MemberBalanceOverview> MemberRepository::BalanceOverview() const {
    // One pass over the live members' narrow index: the total, the members
    // in credit and, per bucket, the count and the sum, as conditional sums.
    std::string sql =
        "SELECT COUNT(*) AS `members`, COALESCE(SUM(`balance`), 0) AS `total`, COALESCE(SUM(CASE WHEN `balance` > 0 "
        "THEN 1 ELSE 0 END), 0) AS `positive`";
    std::string lower;
    for (const auto& b : kBuckets) {
        const std::string cond = lower + "`balance` < " + std::to_string(b.below);
        sql += ", COALESCE(SUM(CASE WHEN " + cond + " THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN " + cond +
               " THEN `balance` ELSE 0 END), 0)";
        lower = "`balance` >= " + std::to_string(b.below) + " AND ";
    }
    sql += " FROM `members` WHERE " + Member::Layout().LiveCondition();
    auto row = TL_TRY(db_->QueryRow(sql));
    MemberBalanceOverview out;
    if (!row) return out;
    out.Members = row->Get<int64_t>(0);
    out.Total = row->Get<int64_t>(1);
    out.Positive = row->Get<int64_t>(2);
    int64_t countLeft = out.Members, amountLeft = out.Total;
    for (size_t i = 0; i < std::size(kBuckets); ++i) {
        MemberBalanceBucket b{std::string(kBuckets[i].name), row->Get<int64_t>(3 + 2 * i), row->Get<int64_t>(4 + 2 * i)};
        countLeft -= b.Cnt;
        amountLeft -= b.Amount;
        out.Buckets.push_back(std::move(b));
    }
    out.Buckets.push_back({"over5000", countLeft, amountLeft});
    return out;
}

Result<int64_t> MemberRepository::CountAll() const { return model::Count<Member>(*db_, {}, {}); }

Result<int64_t> MemberRepository::CountCreatedBetween(TimePoint start, TimePoint end) const {
    return model::Count<Member>(*db_, "`created_at` >= ? AND `created_at` < ?", {start, end});
}

}  // namespace tellam::repository
