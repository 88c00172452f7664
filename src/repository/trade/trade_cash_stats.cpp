// The queries of the cash statistics: every live trade that moved cash,
// income when its cash delta is positive, expense when negative.
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "repository/alias_rows.h"
#include "repository/dialect.h"
#include "repository/in_list.h"
#include "repository/local_days.h"
#include "repository/trade/trade_report_sql.h"
#include "repository/trade/trade_repository.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

namespace {

// SUM over no rows is NULL, so COALESCE turns an empty window into 0. Cash deltas of 1000, -300
// and 700 give an income of 1700 here and an expense of 300 below, where the minus sign makes the
// expense a positive figure.
constexpr std::string_view kIncome = "COALESCE(SUM(CASE WHEN t.`cash_delta` > 0 THEN t.`cash_delta` ELSE 0 END), 0)";
constexpr std::string_view kExpense =
    "COALESCE(SUM(CASE WHEN t.`cash_delta` < 0 THEN -t.`cash_delta` ELSE 0 END), 0)";
// The window is half open: a trade stamped exactly at the end belongs to the next window, so
// adjoining windows count it once. Both marks come from here, so a statement using this text must
// bind the start and then the end at this place in its argument order.
constexpr std::string_view kCashWindow =
    "t.`deleted_at` IS NULL AND t.`cash_delta` <> 0 AND t.`created_at` >= ? AND t.`created_at` < ?";

}  // namespace

// One pass over the window gives all the figures. Trades with member id 0 are the guests': their
// sums are a part of `income` and `expense`, not an addition to them. For `member_count` the CASE
// yields NULL on a guest's trade, and COUNT(DISTINCT) skips NULL, so a member with three trades
// counts once and guests do not count.
Result<TradeCashOverview> TradeRepository::SumCashOverview(TimePoint start, TimePoint end) const {
    const std::string sql =
        "SELECT " + std::string(kIncome) + " AS `income`, " + std::string(kExpense) +
        " AS `expense`, "
        "COALESCE(SUM(CASE WHEN t.`cash_delta` > 0 THEN 1 ELSE 0 END), 0) AS `income_count`, "
        "COALESCE(SUM(CASE WHEN t.`cash_delta` < 0 THEN 1 ELSE 0 END), 0) AS `expense_count`, "
        "COUNT(DISTINCT CASE WHEN t.`member_id` > 0 THEN t.`member_id` END) AS `member_count`, "
        "COALESCE(SUM(CASE WHEN t.`member_id` = 0 AND t.`cash_delta` > 0 THEN t.`cash_delta` ELSE 0 END), 0) "
        "AS `guest_income`, "
        "COALESCE(SUM(CASE WHEN t.`member_id` = 0 AND t.`cash_delta` < 0 THEN -t.`cash_delta` ELSE 0 END), 0) "
        "AS `guest_expense`, "
        "COALESCE(SUM(CASE WHEN t.`member_id` = 0 AND t.`cash_delta` > 0 THEN 1 ELSE 0 END), 0) "
        "AS `guest_income_count`, "
        "COALESCE(SUM(CASE WHEN t.`member_id` = 0 AND t.`cash_delta` < 0 THEN 1 ELSE 0 END), 0) "
        "AS `guest_expense_count` FROM `trades` AS t WHERE " +
        std::string(kCashWindow);
    auto rows = TL_TRY(db_->Query(sql, {start, end}));
    using R = TradeCashOverview;
    auto out = TL_TRY(ReadByAlias<R>(
        rows, Alias("income", &R::Income), Alias("expense", &R::Expense), Alias("income_count", &R::IncomeCount),
        Alias("expense_count", &R::ExpenseCount), Alias("member_count", &R::MemberCount),
        Alias("guest_income", &R::GuestIncome), Alias("guest_expense", &R::GuestExpense),
        Alias("guest_income_count", &R::GuestIncomeCount), Alias("guest_expense_count", &R::GuestExpenseCount)));
    // An aggregate without GROUP BY yields one row even when no trade matches, so the empty result
    // is only a fallback.
    return out.empty() ? R{} : out.front();
}

// The marks of the statement stand in the order day, start, end. It has no GROUP BY, so a day on
// which no trade matches still yields a row, with a count of 0, and those rows are dropped after
// reading.
Result<std::vector<TradeDailyCashSplit>> TradeRepository::SumCashByDaySplit(TimePoint start, TimePoint end) const {
    auto rows = TL_TRY(QueryPerLocalDay(*db_,
                                        "SELECT ? AS `day`, " + std::string(kIncome) + " AS `income`, " +
                                            std::string(kExpense) +
                                            " AS `expense`, COUNT(*) AS `trade_count` FROM `trades` AS t WHERE " +
                                            std::string(kCashWindow),
                                        start, end));
    using R = TradeDailyCashSplit;
    auto days = TL_TRY(ReadByAlias<R>(rows, Alias("day", &R::Day), Alias("income", &R::Income),
                                      Alias("expense", &R::Expense), Alias("trade_count", &R::TradeCount)));
    // A day without a cash trade has no row, as when grouping by day.
    std::erase_if(days, [](const R& d) { return d.TradeCount == 0; });
    return days;
}

Result<std::vector<CashMemberChannelRow>> TradeRepository::SumCashChannelByMembers(
    TimePoint start, TimePoint end, const std::vector<uint64_t>& memberIDs) const {
    // Without ids there is nothing to put between the parentheses of IN, so the answer is given
    // without a query.
    if (memberIDs.empty()) return std::vector<CashMemberChannelRow>{};
    const std::string channel(kChannelExpr);
    // The window's values go first because its marks stand before those of the IN list in the
    // statement; the ids must follow them.
    Args args{start, end};
    const std::string marks = InMarks(memberIDs, args);
    // A page's members are a few trades each, found through the member
    // index; the walk-in customer (0) is a share of every trade, read from
    // the window.
    const bool walkIn = std::ranges::find(memberIDs, uint64_t{0}) != memberIDs.end();
    const std::string from = walkIn ? TradesByTime(db_->dialect()) : std::string("`trades` AS t");
    // The channel expression is repeated word for word in the select list, the grouping and the
    // order, so the three must change together. A member gets one row per channel used in the
    // window, and none if no cash moved.
    auto rows = TL_TRY(db_->Query("SELECT t.`member_id` AS `member_id`, " + channel + " AS `pay_channel`, " +
                                      std::string(kIncome) + " AS `income`, " + std::string(kExpense) +
                                      " AS `expense`, COUNT(*) AS `trade_count` FROM " + from + " WHERE " +
                                      std::string(kCashWindow) + " AND t.`member_id` IN (" + marks +
                                      ") GROUP BY t.`member_id`, " + channel + " ORDER BY t.`member_id`, " + channel,
                                  args));
    using R = CashMemberChannelRow;
    return ReadByAlias<R>(rows, Alias("member_id", &R::MemberID), Alias("pay_channel", &R::PayChannel),
                          Alias("income", &R::Income), Alias("expense", &R::Expense),
                          Alias("trade_count", &R::TradeCount));
}

// Two queries share one filter: the first counts the members that match, the second reads the
// requested page of them. Guests are left out by `member_id` <> 0.
Result<CashMemberRows> TradeRepository::SumCashByMemberPage(const CashMemberQuery& q) const {
    const platform::sql::Dialect d = db_->dialect();
    // This list grows in the order of the marks: start and end, then whatever the keyword filter
    // needs, and last the page's limit and offset.
    Args args{q.Start, q.End};
    const std::string where = fmt::format("{} AND t.`member_id` <> 0{}", kCashWindow,
                                          MemberKeywordFilter(d, base::TrimSpace(q.Keyword), args));
    CashMemberRows out;
    const std::string trades = TradesByTime(d);
    // The inner query has one row per member, so the outer COUNT counts members and not trades:
    // five trades by two members give a total of 2.
    auto total = TL_TRY(db_->Query("SELECT COUNT(*) AS `total` FROM (SELECT t.`member_id` FROM " + trades +
                                       " WHERE " + where + " GROUP BY t.`member_id`) AS member_rows",
                                   args));
    out.Total = TL_TRY(ReadValueByAlias<int64_t>(total, "total"));
    if (out.Total == 0) return out;

    // The limit and offset may join the arguments only now, since the count above runs on the same
    // list and has no marks for them.
    AppendPage(args, q.Page, q.PageSize);
    // The members' figures are summed, ordered and cut to the page first;
    // only the page's rows then look up their members. (Joined first, every
    // trade of the window would look up its member and carry the texts
    // through the grouping.) A member id is one member, so the groups and
    // their order are those of grouping the joined rows.
    auto rows = TL_TRY(db_->Query(
        "SELECT g.`member_id` AS `member_id`, COALESCE(m.`nickname`, '') AS `nickname`, COALESCE(m.`phone`, '') AS "
        "`phone`, CASE WHEN COALESCE(m.`deleted_at`, 0) <> 0 THEN 1 ELSE 0 END AS `member_deleted`, g.`income` AS "
        "`income`, g.`expense` AS `expense`, g.`net` AS `net`, g.`trade_count` AS `trade_count`, g.`last_at` AS "
        "`last_trade_at` FROM (SELECT t.`member_id` AS `member_id`, " +
            std::string(kIncome) + " AS `income`, " + std::string(kExpense) +
            " AS `expense`, COALESCE(SUM(t.`cash_delta`), 0) AS `net`, COUNT(*) AS `trade_count`, "
            "MAX(t.`created_at`) AS `last_at` FROM " +
            trades + " WHERE " + where +
            " GROUP BY t.`member_id` ORDER BY `income` DESC, t.`member_id` ASC LIMIT ? OFFSET ?) AS g LEFT JOIN "
            "`members` AS m ON m.`id` = g.`member_id` ORDER BY g.`income` DESC, g.`member_id` ASC",
        args));
    using R = CashMemberRow;
    // The LEFT JOIN keeps a member id that has no row in `members`, with empty texts and
    // `member_deleted` 0. Equal incomes are ordered by member id, which keeps a member from
    // appearing on two pages, and the order is repeated outside because a join need not keep that
    // of its subquery.
    out.Rows = TL_TRY(ReadByAlias<R>(rows, Alias("member_id", &R::MemberID), Alias("nickname", &R::Nickname),
                                     Alias("phone", &R::Phone), Alias("member_deleted", &R::MemberDeleted),
                                     Alias("income", &R::Income), Alias("expense", &R::Expense),
                                     Alias("net", &R::Net), Alias("trade_count", &R::TradeCount),
                                     Alias("last_trade_at", &R::LastTradeAt)));
    return out;
}

}  // namespace tellam::repository
