// The withdrawal figures of the business summary.
#include <string>

#include "repository/withdrawal/withdrawal_repository.h"

namespace tellam::repository {

Result<WithdrawalSumStat> WithdrawalRepository::SumBetween(model::TimePoint start, model::TimePoint end,
                                                           uint64_t memberID) const {
    platform::sql::Args args{start, end};
    std::string sql =
        "SELECT COUNT(*) AS `cnt`, COALESCE(SUM(`deduct_amt`), 0) AS `deduct_amt`, COALESCE(SUM(`cash_amt`), 0) AS "
        "`cash_amt` FROM `withdrawals` WHERE `deleted_at` IS NULL AND `created_at` >= ? AND `created_at` < ?";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    auto row = TL_TRY(db_->QueryRow(sql, args));
    if (!row) return WithdrawalSumStat{};
    return WithdrawalSumStat{row->Get<int64_t>(0), row->Get<int64_t>(1), row->Get<int64_t>(2)};
}

}  // namespace tellam::repository
