// The member figures of the dashboard, the balance statistics and the
// business summary.
#include <string>

#include "model/record_store.h"
#include "repository/alias_rows.h"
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
using model::BalanceBucket;
constexpr Bucket kBuckets[] = {{BalanceBucket::kZero, 1},
                               {BalanceBucket::kUnder100, 10000},
                               {BalanceBucket::k100To500, 50000},
                               {BalanceBucket::k500To1000, 100000},
                               {BalanceBucket::k1000To5000, 500000}};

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
        const std::string name(b.name);
        sql += ", COALESCE(SUM(CASE WHEN " + cond + " THEN 1 ELSE 0 END), 0) AS `count_" + name +
               "`, COALESCE(SUM(CASE WHEN " + cond + " THEN `balance` ELSE 0 END), 0) AS `amount_" + name + "`";
        lower = "`balance` >= " + std::to_string(b.below) + " AND ";
    }
    sql += " FROM `members` WHERE " + Member::Layout().LiveCondition();
    auto rows = TL_TRY(db_->Query(sql));
    using R = MemberBalanceOverview;
    auto read = TL_TRY(ReadByAlias<R>(rows, Alias("members", &R::Members), Alias("total", &R::Total),
                                      Alias("positive", &R::Positive)));
    if (read.empty()) return R{};
    MemberBalanceOverview out = std::move(read.front());
    const platform::sql::Row& row = rows.rows.front();
    int64_t countLeft = out.Members, amountLeft = out.Total;
    for (const auto& b : kBuckets) {
        const std::string name(b.name);
        const size_t count = TL_TRY(detail::ColumnOf(rows, "count_" + name));
        const size_t amount = TL_TRY(detail::ColumnOf(rows, "amount_" + name));
        MemberBalanceBucket bucket{BalanceBucket(b.name), row.Get<int64_t>(count), row.Get<int64_t>(amount)};
        countLeft -= bucket.Count;
        amountLeft -= bucket.Amount;
        out.Buckets.push_back(std::move(bucket));
    }
    out.Buckets.push_back({BalanceBucket(BalanceBucket::kOver5000), countLeft, amountLeft});
    return out;
}

Result<int64_t> MemberRepository::CountAll() const { return model::Count<Member>(*db_, {}, {}); }

Result<int64_t> MemberRepository::CountCreatedBetween(TimePoint start, TimePoint end) const {
    return model::Count<Member>(*db_, "`created_at` >= ? AND `created_at` < ?", {start, end});
}

}  // namespace tellam::repository
