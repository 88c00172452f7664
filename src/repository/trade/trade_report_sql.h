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
