// The withdrawal figures of the business summary.
#include <string>

#include "repository/alias_rows.h"
#include "repository/withdrawal/withdrawal_repository.h"

namespace tellam::repository {

Result<WithdrawalSumStat> WithdrawalRepository::SumBetween(model::TimePoint start, model::TimePoint end,
                                                           uint64_t memberID) const {
    // Arguments are bound in the order of the question marks: start, end, then the member if one
    // is given.
    platform::sql::Args args{start, end};
    // Without COALESCE a period with no withdrawals would give NULL sums instead of 0.
    std::string sql =
        "SELECT COUNT(*) AS `cnt`, COALESCE(SUM(`deduct_amt`), 0) AS `deduct_amt`, COALESCE(SUM(`cash_amt`), 0) AS "
        "`cash_amt` FROM `withdrawals` WHERE `deleted_at` IS NULL AND `created_at` >= ? AND `created_at` < ?";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    auto rows = TL_TRY(db_->Query(sql, args));
    using R = WithdrawalSumStat;
    auto out = TL_TRY(ReadByAlias<R>(rows, Alias("cnt", &R::Cnt), Alias("deduct_amt", &R::DeductAmt),
                                     Alias("cash_amt", &R::CashAmt)));
    // An aggregate without GROUP BY yields one row even over no withdrawals; the zero record
    // covers an empty result.
    return out.empty() ? R{} : out.front();
}

}  // namespace tellam::repository
