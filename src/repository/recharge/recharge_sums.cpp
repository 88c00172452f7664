// The recharge figures of the business summary.
#include <string>

#include "repository/alias_rows.h"
#include "repository/recharge/recharge_repository.h"

namespace tellam::repository {

Result<RechargeSumStat> RechargeRepository::SumBetween(model::TimePoint start, model::TimePoint end,
                                                       uint64_t memberID, std::string_view status) const {
    // Arguments must keep the order of the placeholders: the two times come first, and each
    // optional filter appends its text and its value together.
    platform::sql::Args args{start, end};
    // SUM over no rows is NULL, so COALESCE turns an empty range into 0. The end is exclusive, so
    // adjoining ranges never count a recharge twice.
    std::string sql =
        "SELECT COUNT(*) AS `cnt`, COALESCE(SUM(`recharge_amt`), 0) AS `recharge_amt`, COALESCE(SUM(`gift_amt`), 0) "
        "AS `gift_amt` FROM `recharges` WHERE `deleted_at` IS NULL AND `created_at` >= ? AND `created_at` < ?";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    if (!status.empty()) {
        sql += " AND `status` = ?";
        args.emplace_back(status);
    }
    auto rows = TL_TRY(db_->Query(sql, args));
    using R = RechargeSumStat;
    // Columns are matched by alias, so these names must agree with those in the SELECT.
    auto out = TL_TRY(ReadByAlias<R>(rows, Alias("cnt", &R::Cnt), Alias("recharge_amt", &R::RechargeAmt),
                                     Alias("gift_amt", &R::GiftAmt)));
    return out.empty() ? R{} : out.front();
}

}  // namespace tellam::repository
