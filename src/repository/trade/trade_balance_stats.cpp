// The trade queries of the balance statistics: how the members' stored
// value moved.
#include <string>

#include "base/text.h"
#include "repository/alias_rows.h"
#include "repository/dialect.h"
#include "repository/local_days.h"
#include "repository/trade/ledger_total.h"
#include "repository/trade/trade_report_sql.h"
#include "repository/trade/trade_repository.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

namespace {

// The sum of `expr` over the rows of one trade type, 0 when none.
std::string SumOfType(std::string_view expr, std::string_view type) {
    // Both arguments go into the statement text as they are, without escaping or a placeholder, so
    // pass only literals written in the code, as the callers here do. Columns in the expression
    // must carry the alias `t`. The outer COALESCE covers an input without rows, where SUM gives
    // NULL.
    return "COALESCE(SUM(CASE WHEN t.`type` = '" + std::string(type) + "' THEN " + std::string(expr) +
           " ELSE 0 END), 0)";
}

}  // namespace

// The range is half-open, so a trade created exactly at `end` falls into the next range and
// adjoining ranges count it once. The test on `card_delta` leaves out trades that moved a card,
// and a type without a matching trade gets no row.
Result<std::vector<TradeBalanceActionSum>> TradeRepository::SumBalanceByAction(TimePoint start, TimePoint end) const {
    auto rows = TL_TRY(db_->Query(
        "SELECT `type` AS `type`, COALESCE(SUM(`balance_delta`), 0) AS `balance_delta`, COALESCE(SUM(`cash_delta`), 0) AS "
        "`cash_delta`, COALESCE(SUM(`gift_amt`), 0) AS `gift_amt`, COUNT(*) AS `cnt` FROM `trades` WHERE " +
            std::string(kLiveTrade) +
            " AND `created_at` >= ? AND `created_at` < ? AND `card_delta` = 0 GROUP BY `type` ORDER BY `type`",
        {start, end}));
    using R = TradeBalanceActionSum;
    return ReadByAlias<R>(rows, Alias("type", &R::Type), Alias("balance_delta", &R::BalanceDelta),
                          Alias("cash_delta", &R::CashDelta), Alias("gift_amt", &R::GiftAmt), Alias("cnt", &R::Cnt));
}

Result<std::vector<TradeDailyBalance>> TradeRepository::SumBalanceByDay(TimePoint start, TimePoint end) const {
    // The placeholders are bound by position: the day's label, then its lower and upper bounds.
    // Consumption is negated to read as a positive amount, while the net keeps its sign and takes
    // in every type: a recharge of 1000 and consumes of -300 and -200 give 1000, 500 and a net of
    // 500.
    auto rows = TL_TRY(QueryPerLocalDay(
        *db_,
        "SELECT ? AS `day`, " + SumOfType("t.`balance_delta`", "recharge") +
            " AS `recharge_delta`, -COALESCE(SUM(CASE WHEN t.`type` = 'consume' AND t.`balance_delta` < 0 THEN "
            "t.`balance_delta` ELSE 0 END), 0) AS `consume_delta`, COALESCE(SUM(t.`balance_delta`), 0) AS "
            "`net_delta`, COUNT(*) AS `cnt` FROM `trades` AS t WHERE t.`deleted_at` IS NULL AND t.`created_at` >= ? "
            "AND t.`created_at` < ?",
        start, end));
    // The day's count only tells a day without trades.
    struct DayRow : TradeDailyBalance {
        int64_t Cnt = 0;
    };
    auto days = TL_TRY(ReadByAlias<DayRow>(rows, Alias("day", &DayRow::Day),
                                           Alias("recharge_delta", &DayRow::RechargeDelta),
                                           Alias("consume_delta", &DayRow::ConsumeDelta),
                                           Alias("net_delta", &DayRow::NetDelta), Alias("cnt", &DayRow::Cnt)));
    std::vector<TradeDailyBalance> out;
    // An aggregate without GROUP BY answers one row even when nothing matched, so empty days
    // arrive here as zeros. The count decides, not the net: a day with +500 and -500 nets 0 and is
    // still kept. The cast moves only the base part, which leaves the count behind.
    for (auto& d : days) {
        // A day without a live trade has no row, as when grouping by day.
        if (d.Cnt != 0) out.push_back(std::move(static_cast<TradeDailyBalance&>(d)));
    }
    return out;
}

// Only consumes that lowered the stored balance count, and only those with a member. Three such
// trades by members 5, 5 and 8 give a trade count of 3 and a member count of 2.
Result<TradeBalanceConsumeStat> TradeRepository::StatBalanceConsume(TimePoint start, TimePoint end) const {
    auto rows = TL_TRY(db_->Query(
        "SELECT COUNT(*) AS `trade_count`, COUNT(DISTINCT `member_id`) AS `member_count` FROM `trades` WHERE " +
            std::string(kLiveTrade) +
            " AND `type` = ? AND `balance_delta` < 0 AND `member_id` > 0 AND `created_at` >= ? AND `created_at` < ?",
        {std::string(model::TradeAction::kConsume), start, end}));
    using R = TradeBalanceConsumeStat;
    auto out = TL_TRY(
        ReadByAlias<R>(rows, Alias("trade_count", &R::TradeCount), Alias("member_count", &R::MemberCount)));
    return out.empty() ? R{} : out.front();
}

// Sums from `since` on, that moment included, with no upper bound. The ledger checkpoint cannot
// shorten this read, because it is kept by trade id and knows no times.
Result<int64_t> TradeRepository::SumBalanceDeltaSince(TimePoint since) const {
    auto rows = TL_TRY(db_->Query("SELECT COALESCE(SUM(`balance_delta`), 0) AS `total` FROM `trades` WHERE " +
                                      std::string(kLiveTrade) + " AND `created_at` >= ?",
                                  {since}));
    return ReadValueByAlias<int64_t>(rows, "total");
}

// Although const, this may write: once 1000 live trades have gathered after the checkpoint, the
// read also moves it. The total does not depend on the move: a checkpoint of 5000 with a tail of
// -200 reads as 4800, and after the move 4800 is stored with an empty tail.
Result<int64_t> TradeRepository::SumBalanceDeltaTotal() const {
    const LedgerBalance ledger = TL_TRY(readLedgerBalance(*db_));
    // The figure read stands; a checkpoint that cannot move now (another
    // writer holds the lock) moves at a later read.
    if (ledger.TailCount >= kLedgerTailLimit) Ignore(advanceLedgerTotal(*db_), "账本合计检查点下次统计时再前移");
    return ledger.Total;
}

// Counts the matching members, then reads one page of them with the same filter. Trades that left
// the balance unchanged are filtered out first, so they add nothing to a member's trade count,
// last trade time or gift sum.
Result<BalanceMemberRows> TradeRepository::SumBalanceByMemberPage(const BalanceMemberQuery& q) const {
    const platform::sql::Dialect d = db_->dialect();
    // Values are bound by position, so their order must follow the text: the two time bounds, then
    // whatever the keyword filter adds, then the page.
    Args args{q.Start, q.End};
    // Only trades of a member on file count, as an inner join with the
    // members would have it; the test looks the member up by its key.
    const std::string where =
        "t.`deleted_at` IS NULL AND t.`balance_delta` <> 0 AND t.`created_at` >= ? AND t.`created_at` < ? AND EXISTS "
        "(SELECT 1 FROM `members` AS e WHERE e.`id` = t.`member_id`)" +
        MemberKeywordFilter(d, base::TrimSpace(q.Keyword), args);
    BalanceMemberRows out;
    const std::string trades = TradesByTime(d);
    // The inner query yields one row per member and the outer one counts those rows: three trades
    // of member 5 and one of member 8 give 2, not 4.
    auto total = TL_TRY(db_->Query("SELECT COUNT(*) AS `total` FROM (SELECT t.`member_id` FROM " + trades +
                                       " WHERE " + where + " GROUP BY t.`member_id`) AS member_rows",
                                   args));
    out.Total = TL_TRY(ReadValueByAlias<int64_t>(total, "total"));
    if (out.Total == 0) return out;

    // Must come after the count, whose statement has no placeholders for the page. Ties on the
    // last trade time are broken by member id, so that members with equal times keep a fixed order
    // from page to page. The outer query sorts again because a join need not keep the order of its
    // subquery.
    AppendPage(args, q.Page, q.PageSize);
    // A NULL gift counts as 0. The gift column is recharges less cancelled recharges: gifts of 50
    // and 20 with a cancel row carrying 20 give 50.
    const std::string gift = "COALESCE(t.`gift_amt`, 0)";
    // As on the cash page: summed, ordered and cut to the page first, and
    // only the page's rows look up their members.
    auto rows = TL_TRY(db_->Query(
        "SELECT g.`member_id` AS `member_id`, m.`nickname` AS `nickname`, m.`phone` AS `phone`, CASE WHEN "
        "COALESCE(m.`deleted_at`, 0) <> 0 THEN 1 ELSE 0 END AS `member_deleted`, m.`balance` AS `current_balance`, "
        "g.`recharge_delta` AS `recharge_delta`, g.`gift_delta` AS `gift_delta`, g.`consume_delta` AS "
        "`consume_delta`, g.`refund_delta` AS `refund_delta`, g.`consume_cancel_delta` AS `consume_cancel_delta`, "
        "g.`recharge_cancel_delta` AS `recharge_cancel_delta`, g.`withdrawal_delta` AS `withdrawal_delta`, "
        "g.`net_delta` AS `net_delta`, g.`trade_count` AS `trade_count`, g.`last_at` AS `last_trade_at` FROM (SELECT t.`member_id` AS `member_id`, " +
            SumOfType("t.`balance_delta`", "recharge") + " AS `recharge_delta`, (" + SumOfType(gift, "recharge") +
            " - " + SumOfType(gift, "recharge_cancel") +
            ") AS `gift_delta`, -COALESCE(SUM(CASE WHEN t.`type` = 'consume' AND t.`balance_delta` < 0 THEN "
            "t.`balance_delta` ELSE 0 END), 0) AS `consume_delta`, " +
            SumOfType("t.`balance_delta`", "refund") + " AS `refund_delta`, " +
            SumOfType("t.`balance_delta`", "consume_cancel") + " AS `consume_cancel_delta`, " +
            SumOfType("t.`balance_delta`", "recharge_cancel") + " AS `recharge_cancel_delta`, " +
            SumOfType("t.`balance_delta`", "withdrawal") +
            " AS `withdrawal_delta`, COALESCE(SUM(t.`balance_delta`), 0) AS `net_delta`, COUNT(*) AS `trade_count`, "
            "MAX(t.`created_at`) AS `last_at` FROM " +
            trades + " WHERE " + where +
            " GROUP BY t.`member_id` ORDER BY `last_at` DESC, t.`member_id` ASC LIMIT ? OFFSET ?) AS g INNER JOIN "
            "`members` AS m ON m.`id` = g.`member_id` ORDER BY g.`last_at` DESC, g.`member_id` ASC",
        args));
    using R = BalanceMemberRow;
    // The balance is the member's present one, not that at the end of the range, and a deleted
    // member still gets a row, flagged as such. The net also includes types that have no column of
    // their own, so it need not equal the sum of the columns shown.
    out.Rows = TL_TRY(ReadByAlias<R>(
        rows, Alias("member_id", &R::MemberID), Alias("nickname", &R::Nickname), Alias("phone", &R::Phone),
        Alias("member_deleted", &R::MemberDeleted), Alias("current_balance", &R::CurrentBalance),
        Alias("recharge_delta", &R::RechargeDelta), Alias("gift_delta", &R::GiftDelta),
        Alias("consume_delta", &R::ConsumeDelta), Alias("refund_delta", &R::RefundDelta),
        Alias("consume_cancel_delta", &R::ConsumeCancelDelta), Alias("recharge_cancel_delta", &R::RechargeCancelDelta),
        Alias("withdrawal_delta", &R::WithdrawalDelta), Alias("net_delta", &R::NetDelta),
        Alias("trade_count", &R::TradeCount), Alias("last_trade_at", &R::LastTradeAt)));
    return out;
}

}  // namespace tellam::repository
