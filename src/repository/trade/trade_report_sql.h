#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/sql/value.h"
#include "repository/list_query.h"
#include "repository/member/member_keyword.h"

// SQL pieces the trade reports share.
namespace tellam::repository {

inline constexpr std::string_view kLiveTrade = "`deleted_at` IS NULL";

// The live trades by time, with the figures the reports sum (the trades'
// own index of that name).
inline constexpr std::string_view kTradeLiveCreatedIndex = "idx_trades_live_created";

// `trades` AS t, on SQLite read through the live trades by time. The
// statistics the planner has of the member index tell only the average
// member's handful of trades: the walk-in customer's share of all trades,
// or the thousands of members a few digits of a phone find, would be read
// row by row from the table, where the window's stretch of the index holds
// every figure. Through the window, a member filter costs no more than the
// same report without it.
inline std::string TradesByTime(platform::sql::Dialect d) {
    if (d != platform::sql::Dialect::SQLite) return "`trades` AS t";
    return "`trades` AS t INDEXED BY `" + std::string(kTradeLiveCreatedIndex) + "`";
}

// The payment channel of a trade, a missing or empty one read as cash (rows
// written before the channel was recorded).
inline constexpr std::string_view kChannelExpr =
    "CASE WHEN `pay_channel` IS NULL OR `pay_channel` = '' THEN 'cash' ELSE `pay_channel` END";

// " AND t.member_id IN (members the keyword finds)" with its values appended
// to `args`, or nothing for an empty keyword. The keyword only ever travels
// as bound values; the subquery applies no deletion condition, so deleted
// members are found too.
inline std::string MemberKeywordFilter(platform::sql::Dialect d, const std::string& keyword,
                                       platform::sql::Args& args) {
    if (keyword.empty()) return {};
    SqlCond cond = MemberKeywordCond(d, keyword);
    args.insert(args.end(), cond.Args.begin(), cond.Args.end());
    return " AND t.`member_id` IN (SELECT `id` FROM `members` WHERE " + cond.Text + ")";
}

}  // namespace tellam::repository
