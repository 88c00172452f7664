// The bill aggregates of the dashboard and the business summary.
#include <string>

#include "repository/alias_rows.h"
#include "repository/bill/bill_repository.h"
#include "repository/dialect.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

// Shared body of the two public forms below, with member id 0 meaning all members. The period is
// half open: a bill stamped exactly `end` falls into the next period, so adjoining periods never
// count it twice.
Result<BillCountStat> BillRepository::countNormalBetween(TimePoint start, TimePoint end, uint64_t memberID) const {
    // Values are matched to the ? marks by position, so this order must follow the statement:
    // status, start, end.
    Args args{std::string(model::BillStatus::kNormal), start, end};
    // SUM over no rows gives NULL, which each COALESCE turns into 0. `balance_pay_count` counts
    // bills whose outside payment does not cover the paid amount: paid 1000 with cash 300 counts,
    // paid 1000 with cash 1000 does not.
    std::string sql =
        "SELECT COUNT(*) AS `cnt`, COALESCE(SUM(CASE WHEN COALESCE(`times_card_id`, 0) > 0 THEN 1 ELSE 0 END), 0) AS "
        "`card_count`, COALESCE(SUM(`paid_amount`), 0) AS `paid_sum`, COALESCE(SUM(`cash_pay`), 0) AS `cash_pay_sum`, "
        "COALESCE(SUM(`card_deduct_amt`), 0) AS `card_deduct_sum`, COALESCE(SUM(`gift_deduct_amt`), 0) AS "
        "`gift_deduct_sum`, COALESCE(SUM(CASE WHEN `paid_amount` > `cash_pay` THEN 1 ELSE 0 END), 0) AS "
        "`balance_pay_count` FROM `bills` WHERE `deleted_at` IS NULL AND `status` = ? AND `created_at` >= ? AND "
        "`created_at` < ?";
    // The condition goes to the end of the WHERE and its value to the end of `args`, so the two
    // stay in step as the fourth pair.
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    using R = BillCountStat;
    // The names given here must equal the AS names in the statement.
    auto rows = TL_TRY(ReadByAlias<R>(
        TL_TRY(db_->Query(sql, args)), Alias("cnt", &R::Cnt), Alias("card_count", &R::CardCount),
        Alias("paid_sum", &R::PaidSum), Alias("cash_pay_sum", &R::CashPaySum),
        Alias("card_deduct_sum", &R::CardDeductSum), Alias("gift_deduct_sum", &R::GiftDeductSum),
        Alias("balance_pay_count", &R::BalancePayCount)));
    // An aggregate without GROUP BY yields one row even when no bill matches; the zero value
    // covers a result without rows.
    return rows.empty() ? BillCountStat{} : rows.front();
}

Result<BillCountStat> BillRepository::CountNormalBetween(TimePoint start, TimePoint end) const {
    return countNormalBetween(start, end, 0);
}

Result<BillCountStat> BillRepository::CountNormalByMemberBetween(uint64_t memberID, TimePoint start,
                                                                 TimePoint end) const {
    // Id 0 must stop here, because the shared query would take it as no filter and return the
    // figures of all members.
    if (memberID == 0) return Fail(ErrReportMemberIDRequired);
    return countNormalBetween(start, end, memberID);
}

// Grouping means a status without bills in the period has no row at all, rather than a row of
// zeros.
Result<std::vector<BillStatusSum>> BillRepository::SumByStatusBetween(TimePoint start, TimePoint end,
                                                                      uint64_t memberID) const {
    Args args{start, end};
    std::string sql =
        "SELECT `status` AS `status`, COUNT(*) AS `cnt`, COALESCE(SUM(`paid_amount`), 0) AS `paid_sum`, "
        "COALESCE(SUM(`refund_balance` + `refund_cash`), 0) AS `refund_sum` FROM `bills` WHERE `deleted_at` IS NULL "
        "AND `created_at` >= ? AND `created_at` < ?";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    // Appended last because GROUP BY must follow the whole WHERE, the optional member condition
    // included.
    sql += " GROUP BY `status` ORDER BY `status`";
    using R = BillStatusSum;
    return ReadByAlias<R>(TL_TRY(db_->Query(sql, args)), Alias("status", &R::Status), Alias("cnt", &R::Cnt),
                          Alias("paid_sum", &R::PaidSum), Alias("refund_sum", &R::RefundSum));
}

Result<std::vector<BillItemSalesRow>> BillRepository::SumItemSalesBetween(TimePoint start, TimePoint end,
                                                                          int64_t limit) const {
    // UTF-8 bytes sort as code points on both engines; the server's
    // collation would order Chinese names its own way.
    const std::string nameOrder = db_->dialect() == Dialect::MySQL ? "BINARY bill_items.`item_name`"
                                                                   : "bill_items.`item_name`";
    using R = BillItemSalesRow;
    // The conditions on `bills` drop lines without a bill, so the LEFT JOIN acts as an inner one.
    // Amount is unit price times quantity: two at 500 give 1000. An item on two lines of one bill
    // counts as one bill, and walk-in bills yield NULL in the CASE, which COUNT DISTINCT skips.
    auto rows = TL_TRY(db_->Query(
        "SELECT bill_items.`item_name` AS `item_name`, COALESCE(SUM(bill_items.`quantity`), 0) AS `quantity`, "
        "COALESCE(SUM(bill_items.`unit_price` * bill_items.`quantity`), 0) AS `amount`, COUNT(DISTINCT "
        "bill_items.`bill_id`) AS `bill_count`, COUNT(DISTINCT CASE WHEN bills.`member_id` > 0 THEN bills.`member_id` "
        "END) AS `member_count` FROM `bill_items` LEFT JOIN `bills` ON bills.`id` = bill_items.`bill_id` WHERE "
        "bills.`status` = ? AND bills.`deleted_at` IS NULL AND bills.`created_at` >= ? AND bills.`created_at` < ? "
        "GROUP BY bill_items.`item_name` ORDER BY `amount` DESC, " +
            nameOrder + " LIMIT ?",
        {std::string(model::BillStatus::kNormal), start, end, limit}));
    return ReadByAlias<R>(rows, Alias("item_name", &R::ItemName), Alias("quantity", &R::Quantity),
                          Alias("amount", &R::Amount), Alias("bill_count", &R::BillCount),
                          Alias("member_count", &R::MemberCount));
}

}  // namespace tellam::repository
