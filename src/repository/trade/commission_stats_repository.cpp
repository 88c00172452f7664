/*
 * Builds the SELECT statements of the commission statistics from shared text fragments, runs them
 * on the held database and maps the columns to row structs by alias. The fragments fix the table
 * aliases `t` (trades), `tc` (commissions) and `te` (employee shares), so a statement that uses
 * one must name its tables the same way. Arguments are bound by position, hence their order
 * follows the `?` marks in the finished text. The summaries take one statement; the two paged
 * lists count first, then read a page with the same condition. The methods write nothing and keep
 * no state between calls.
 */
#include "repository/trade/commission_stats_repository.h"

#include "repository/alias_rows.h"
#include "repository/dialect.h"
#include "repository/in_list.h"
#include "repository/trade/trade_report_sql.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

// The statements are fixed texts; only the dialect's expressions and the
// marks of an IN list are put in at run time, never a caller's text.

const std::string_view kTradeActualAmountExpr =
    "CASE WHEN t.`type` = 'consume' THEN t.`cash_delta` - t.`balance_delta` + t.`gift_delta` "
    "WHEN t.`type` = 'times_card_consume' THEN t.`card_delta` "
    "WHEN t.`type` IN ('consume_cancel','refund') AND t.`card_delta` <> 0 THEN t.`card_delta` "
    "WHEN t.`type` = 'consume_cancel' THEN t.`cash_delta` - t.`balance_delta` + t.`gift_delta` "
    "WHEN t.`type` = 'refund' THEN t.`cash_delta` - t.`balance_delta` "
    "ELSE t.`cash_delta` END";

namespace {

// Forward and reversal types share no member, and the list of all seven below is their union
// written out by hand. A type added to one of the two must be added there as well, or the employee
// statements miss trades that the other summaries count.
constexpr std::string_view kForwardTypes = "('consume','recharge','times_card_open','times_card_consume')";
constexpr std::string_view kReversalTypes = "('consume_cancel','refund','recharge_cancel')";
constexpr std::string_view kAllCommissionTypes =
    "('consume','recharge','times_card_open','times_card_consume','consume_cancel','refund','recharge_cancel')";
// Without a commission row `tc` is all NULL after a LEFT JOIN, so this test gives NULL and a CASE
// falls to its ELSE 0, just as it does for mode 'none'.
constexpr std::string_view kSetMode = "tc.`commission_mode` IN ('ratio', 'fixed')";
// Carries two marks, the start and then the end. A trade at exactly `end` belongs to the next
// window, so adjoining windows never count it twice.
constexpr std::string_view kLiveWindow =
    "t.`deleted_at` IS NULL AND t.`created_at` >= ? AND t.`created_at` < ?";

std::string S(std::string_view v) { return std::string(v); }

// The shares of a window's trades: the trades first (SQLite joins a CROSS
// JOIN in the order written), through their index by time. Led by an
// employee's index, every share the employee ever had would look up its
// trade's row to learn its time; led by the trades' index by type, a few
// types leave the time unsought and every trade of them is read. Through
// the window one employee costs what the summary of all employees does.
std::string WindowShares(platform::sql::Dialect d) {
    // An inner join in its result: a trade nobody is attributed to drops out, and one with three
    // employees gives three rows. Whoever counts trades over this fragment has to allow for that.
    return TradesByTime(d) + " CROSS JOIN `trade_employees` AS te ON te.`trade_id` = t.`id`";
}

// The trade and its member as both trade lists show them; a walk-in or a
// member row that is gone reads as empty texts and stamp 0.
constexpr std::string_view kTradeMemberColumns =
    "t.`id` AS `trade_id`, t.`created_at` AS `created_at`, t.`type` AS `type`, t.`member_id` AS `member_id`, "
    "COALESCE(m.`nickname`, '') AS `member_name`, COALESCE(m.`phone`, '') AS `member_phone`, "
    "COALESCE(m.`deleted_at`, 0) AS `member_deleted`";

}  // namespace

// The LEFT JOIN keeps trades without a commission row, which form the 'unset' group with an empty
// mode. The actual amount covers a group's every trade, while performance and commission add up
// ratio and fixed rows alone, so a 'none' group reports 0 for both whatever its rows hold. The
// counts rely on at most one commission row for a trade.
Result<std::vector<CommissionCoverageRow>> CommissionStatsRepository::SumCommissionCoverage(TimePoint start,
                                                                                            TimePoint end) const {
    // Attribution is tested with EXISTS, since a join would count a trade with two employees twice
    // and double its amounts. There is no ORDER BY: the groups come in whatever order the engine
    // yields.
    auto rows = TL_TRY(db_->Query(
        "SELECT CASE WHEN tc.`id` IS NULL THEN 'unset' WHEN tc.`commission_mode` = 'none' THEN 'none' ELSE 'set' END "
        "AS `status`, COALESCE(tc.`commission_mode`, '') AS `mode`, COUNT(*) AS `trade_count`, COALESCE(SUM(" +
            S(kTradeActualAmountExpr) + "), 0) AS `actual_amount`, COALESCE(SUM(CASE WHEN " + S(kSetMode) +
            " THEN tc.`performance_amount` ELSE 0 END), 0) AS `performance_amount`, COALESCE(SUM(CASE WHEN " +
            S(kSetMode) +
            " THEN tc.`commission_amount` ELSE 0 END), 0) AS `commission_amount`, COALESCE(SUM(CASE WHEN tc.`id` IS "
            "NULL AND EXISTS (SELECT 1 FROM `trade_employees` te WHERE te.`trade_id` = t.`id`) THEN 1 ELSE 0 END), 0) "
            "AS `attributed_count` FROM `trades` AS t LEFT JOIN `trade_commissions` AS tc ON tc.`trade_id` = t.`id` "
            "WHERE " +
            S(kLiveWindow) + " AND t.`type` IN " + S(kForwardTypes) + " GROUP BY `status`, `mode`",
        {start, end}));
    using R = CommissionCoverageRow;
    return ReadByAlias<R>(rows, Alias("status", &R::Status), Alias("mode", &R::Mode),
                          Alias("trade_count", &R::TradeCount), Alias("actual_amount", &R::ActualAmount),
                          Alias("performance_amount", &R::PerformanceAmount),
                          Alias("commission_amount", &R::CommissionAmount),
                          Alias("attributed_count", &R::AttributedCount));
}

// Reversal rows hold negative amounts, so ABS is taken per row before the sum: a commission of
// -450 adds 450. Reversals without a commission row still count in `trade_count` but not in
// `with_commission`.
Result<CommissionReversalSum> CommissionStatsRepository::SumCommissionReversals(TimePoint start,
                                                                               TimePoint end) const {
    auto rows = TL_TRY(db_->Query(
        "SELECT COUNT(*) AS `trade_count`, COALESCE(SUM(CASE WHEN tc.`id` IS NOT NULL THEN 1 ELSE 0 END), 0) AS "
        "`with_commission`, COALESCE(SUM(ABS(tc.`commission_amount`)), 0) AS `commission_amount`, "
        "COALESCE(SUM(ABS(tc.`performance_amount`)), 0) AS `performance_amount` FROM `trades` AS t LEFT JOIN "
        "`trade_commissions` AS tc ON tc.`trade_id` = t.`id` WHERE " +
            S(kLiveWindow) + " AND t.`type` IN " + S(kReversalTypes),
        {start, end}));
    using R = CommissionReversalSum;
    auto out = TL_TRY(ReadByAlias<R>(rows, Alias("trade_count", &R::TradeCount),
                                     Alias("with_commission", &R::WithCommission),
                                     Alias("commission_amount", &R::CommissionAmount),
                                     Alias("performance_amount", &R::PerformanceAmount)));
    // An aggregate without GROUP BY yields one row even over no trades, with COALESCE turning the
    // NULL sums into 0. The fallback keeps front() off an empty vector.
    return out.empty() ? R{} : out.front();
}

// The inner join together with the mode test leaves out trades that are unset or of mode 'none',
// so `trade_count` here is smaller than the number of forward trades when such exist. A type
// without a match has no row.
Result<std::vector<CommissionTypeSum>> CommissionStatsRepository::SumCommissionByType(TimePoint start,
                                                                                     TimePoint end) const {
    auto rows = TL_TRY(db_->Query(
        "SELECT t.`type` AS `type`, COUNT(*) AS `trade_count`, COALESCE(SUM(tc.`performance_amount`), 0) AS "
        "`performance_amount`, COALESCE(SUM(tc.`commission_amount`), 0) AS `commission_amount` FROM `trades` AS t "
        "JOIN `trade_commissions` AS tc ON tc.`trade_id` = t.`id` WHERE " +
            S(kLiveWindow) + " AND t.`type` IN " + S(kForwardTypes) + " AND " + S(kSetMode) + " GROUP BY t.`type`",
        {start, end}));
    using R = CommissionTypeSum;
    return ReadByAlias<R>(rows, Alias("type", &R::Type), Alias("trade_count", &R::TradeCount),
                          Alias("performance_amount", &R::PerformanceAmount),
                          Alias("commission_amount", &R::CommissionAmount));
}

// Employees are joined without a filter on deletion, so money already attributed stays in the
// totals. A missing employee row gives an empty name and status, and `deleted` 0 as well, because
// its `deleted_at` reads as NULL; the snapshot name still tells who it was.
Result<std::vector<CommissionEmployeeSum>> CommissionStatsRepository::SumCommissionByEmployee(
    TimePoint start, TimePoint end, uint64_t employeeID) const {
    const platform::sql::Dialect d = db_->dialect();
    // The employee's mark is added behind the window's two, so its value must be appended last.
    Args args{start, end};
    std::string where = S(kLiveWindow) + " AND t.`type` IN " + S(kAllCommissionTypes);
    if (employeeID != 0) {
        where += " AND te.`employee_id` = ?";
        args.emplace_back(employeeID);
    }
    // Commission is split by the sign of the share, not by the trade's type: 750 and -225 give
    // positive 750, reversal 225 and net 525. Performance is divided for each share before
    // summing, and reversals lower it: 10000 and -3000 at 5000 of 10000 give 5000 - 1500 = 3500.
    // Trades are counted DISTINCT because the rows are shares. The employee's joined columns stand
    // in GROUP BY since they are selected without an aggregate.
    auto rows = TL_TRY(db_->Query(
        "SELECT te.`employee_id` AS `employee_id`, COALESCE(e.`name`, '') AS `name`, "
        "COALESCE(MAX(te.`employee_name`), '') AS `snapshot_name`, COALESCE(el.`name`, '') AS `level_name`, "
        "COALESCE(e.`status`, '') AS `status`, CASE WHEN e.`deleted_at` IS NULL THEN 0 ELSE 1 END AS `deleted`, "
        "COALESCE(SUM(te.`commission_amount`), 0) AS `net_commission`, "
        "COALESCE(SUM(CASE WHEN te.`commission_amount` > 0 THEN te.`commission_amount` ELSE 0 END), 0) AS "
        "`positive_commission`, "
        "COALESCE(SUM(CASE WHEN te.`commission_amount` < 0 THEN -te.`commission_amount` ELSE 0 END), 0) AS "
        "`reversal_commission`, COALESCE(SUM(CASE WHEN " +
            S(kSetMode) + " THEN " + IntDivExpr(d, "tc.`performance_amount` * te.`share_bp`", 10000) +
            " ELSE 0 END), 0) AS `allocated_performance`, COUNT(DISTINCT t.`id`) AS `trade_count`, "
            "COUNT(DISTINCT CASE WHEN " +
            S(kSetMode) + " AND t.`type` IN " + S(kForwardTypes) +
            " THEN t.`id` END) AS `set_trade_count`, COUNT(DISTINCT CASE WHEN t.`type` IN " + S(kReversalTypes) +
            " THEN t.`id` END) AS `reversal_count`, MAX(t.`created_at`) AS `last_trade_at` FROM " +
            WindowShares(d) +
            " LEFT JOIN `trade_commissions` AS tc ON tc.`trade_id` = t.`id` "
            "LEFT JOIN `employees` AS e ON e.`id` = te.`employee_id` "
            "LEFT JOIN `employee_levels` AS el ON el.`id` = e.`level_id` WHERE " +
            where +
            " GROUP BY te.`employee_id`, e.`name`, e.`status`, e.`deleted_at`, el.`name` "
            "ORDER BY `net_commission` DESC, te.`employee_id` ASC",
        args));
    using R = CommissionEmployeeSum;
    return ReadByAlias<R>(
        rows, Alias("employee_id", &R::EmployeeID), Alias("name", &R::Name), Alias("snapshot_name", &R::SnapshotName),
        Alias("level_name", &R::LevelName), Alias("status", &R::Status), Alias("deleted", &R::Deleted),
        Alias("net_commission", &R::NetCommission), Alias("positive_commission", &R::PositiveCommission),
        Alias("reversal_commission", &R::ReversalCommission),
        Alias("allocated_performance", &R::AllocatedPerformance), Alias("trade_count", &R::TradeCount),
        Alias("set_trade_count", &R::SetTradeCount), Alias("reversal_count", &R::ReversalCount),
        Alias("last_trade_at", &R::LastTradeAt));
}

// Lists the trades that SumCommissionCoverage calls 'unset'. A commission row of mode 'none' is a
// decision too and takes the trade off this list.
Result<CommissionPendingTrades> CommissionStatsRepository::PagePendingCommissionTrades(
    const CommissionPendingQuery& q) const {
    std::string where = S(kLiveWindow) + " AND t.`type` IN " + S(kForwardTypes) +
                        " AND NOT EXISTS (SELECT 1 FROM `trade_commissions` tc WHERE tc.`trade_id` = t.`id`)";
    // EXISTS rather than a join keeps one row for a trade with several employees, so neither the
    // total nor the page offsets shift.
    if (q.OnlyAttributed) where += " AND EXISTS (SELECT 1 FROM `trade_employees` te WHERE te.`trade_id` = t.`id`)";
    Args args{q.Start, q.End};
    CommissionPendingTrades out;
    auto total = TL_TRY(db_->Query("SELECT COUNT(*) AS `total` FROM `trades` AS t WHERE " + where, args));
    out.Total = TL_TRY(ReadValueByAlias<int64_t>(total, "total"));
    // With nothing to list the second statement is spared. A page past the end does run it and
    // returns the true total with no rows.
    if (out.Total == 0) return out;

    // Must follow the count, whose text has no marks for the two page values. Page 2 of size 1
    // becomes LIMIT 1 OFFSET 1.
    AppendPage(args, q.Page, q.PageSize);
    // The id breaks ties between trades of the same time; without it such trades could repeat or
    // vanish between pages. The LEFT JOIN keeps walk-ins, who have no member row.
    auto rows = TL_TRY(db_->Query(
        "SELECT " + S(kTradeMemberColumns) + ", COALESCE(t.`bill_id`, 0) AS `bill_id`, " +
            S(kTradeActualAmountExpr) +
            " AS `actual_amount` FROM `trades` AS t LEFT JOIN `members` AS m ON m.`id` = t.`member_id` WHERE " +
            where + " ORDER BY t.`created_at` ASC, t.`id` ASC LIMIT ? OFFSET ?",
        args));
    using R = CommissionPendingTrade;
    out.Rows = TL_TRY(ReadByAlias<R>(
        rows, Alias("trade_id", &R::TradeID), Alias("created_at", &R::CreatedAt), Alias("type", &R::Type),
        Alias("member_id", &R::MemberID), Alias("member_name", &R::MemberName),
        Alias("member_phone", &R::MemberPhone), Alias("member_deleted", &R::MemberDeleted),
        Alias("bill_id", &R::BillID), Alias("actual_amount", &R::ActualAmount)));
    return out;
}

// Repeated ids do no harm, as IN tests membership and yields a row once.
Result<std::vector<TradeEmployeeLite>> CommissionStatsRepository::ListTradeEmployeesByTradeIDs(
    const std::vector<uint64_t>& tradeIDs) const {
    // An empty list would produce `IN ()`, which MySQL rejects as a syntax error.
    if (tradeIDs.empty()) return std::vector<TradeEmployeeLite>{};
    Args args;
    // Fills `args` while it writes the marks, so it has to run before the query takes them.
    const std::string marks = InMarks(tradeIDs, args);
    auto rows = TL_TRY(db_->Query("SELECT `trade_id`, `employee_id`, `employee_name` FROM `trade_employees` WHERE "
                                  "`trade_id` IN (" +
                                      marks + ") ORDER BY `trade_id` ASC, `employee_id` ASC",
                                  args));
    using R = TradeEmployeeLite;
    return ReadByAlias<R>(rows, Alias("trade_id", &R::TradeID), Alias("employee_id", &R::EmployeeID),
                          Alias("employee_name", &R::EmployeeName));
}

// Each row is one share of the employee, joined to its trade's commission and member.
// `performance_amount` is the whole trade's figure, whereas `allocated_performance` and
// `commission_amount` are the employee's part.
Result<CommissionEmployeeTrades> CommissionStatsRepository::PageCommissionEmployeeTrades(
    const CommissionEmployeeTradeQuery& q) const {
    const platform::sql::Dialect d = db_->dialect();
    const std::string where = "te.`employee_id` = ? AND " + S(kLiveWindow) + " AND t.`type` IN " +
                              S(kAllCommissionTypes);
    // Here the employee's mark opens the condition, unlike in SumCommissionByEmployee, so the id
    // is bound ahead of the window.
    Args args{q.EmployeeID, q.Start, q.End};
    CommissionEmployeeTrades out;
    // Counts share rows, which equals trades as long as an employee is attributed once to a trade.
    // The commission and member joins are left out because LEFT JOINs to single rows cannot change
    // the count.
    auto total =
        TL_TRY(db_->Query("SELECT COUNT(*) AS `total` FROM " + WindowShares(d) + " WHERE " + where, args));
    out.Total = TL_TRY(ReadValueByAlias<int64_t>(total, "total"));
    if (out.Total == 0) return out;

    AppendPage(args, q.Page, q.PageSize);
    // The allocation repeats the summary's mode test and per-row division, so an employee's rows
    // over all pages add up to the summary's figure. Change both together.
    auto rows = TL_TRY(db_->Query(
        "SELECT " + S(kTradeMemberColumns) +
            ", COALESCE(tc.`performance_amount`, 0) AS `performance_amount`, "
            "COALESCE(tc.`performance_mode`, '') AS `performance_mode`, COALESCE(tc.`commission_mode`, '') AS "
            "`commission_mode`, te.`share_bp` AS `share_bp`, CASE WHEN " +
            S(kSetMode) + " THEN " + IntDivExpr(d, "COALESCE(tc.`performance_amount`, 0) * te.`share_bp`", 10000) +
            " ELSE 0 END AS `allocated_performance`, te.`commission_amount` AS `commission_amount` "
            "FROM " +
            WindowShares(d) +
            " LEFT JOIN `trade_commissions` AS tc ON tc.`trade_id` = t.`id` "
            "LEFT JOIN `members` AS m ON m.`id` = t.`member_id` WHERE " +
            where + " ORDER BY t.`created_at` DESC, t.`id` DESC LIMIT ? OFFSET ?",
        args));
    using R = CommissionEmployeeTrade;
    out.Rows = TL_TRY(ReadByAlias<R>(
        rows, Alias("trade_id", &R::TradeID), Alias("created_at", &R::CreatedAt), Alias("type", &R::Type),
        Alias("member_id", &R::MemberID), Alias("member_name", &R::MemberName),
        Alias("member_phone", &R::MemberPhone), Alias("member_deleted", &R::MemberDeleted),
        Alias("performance_amount", &R::PerformanceAmount), Alias("performance_mode", &R::PerformanceMode),
        Alias("commission_mode", &R::CommissionMode), Alias("share_bp", &R::ShareBp),
        Alias("allocated_performance", &R::AllocatedPerformance), Alias("commission_amount", &R::CommissionAmount)));
    return out;
}

// The repository shares ownership of `db`, which must not be null: the methods dereference it
// unchecked.
std::shared_ptr<CommissionStatsRepository> NewCommissionStatsRepository(std::shared_ptr<platform::sql::DB> db) {
    return std::make_shared<CommissionStatsRepository>(std::move(db));
}

}  // namespace tellam::repository
