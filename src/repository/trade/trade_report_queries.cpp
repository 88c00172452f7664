// The trade aggregates that the dashboard, the cash statistics and the
// business summary share.
#include <string>

#include "repository/alias_rows.h"
#include "repository/local_days.h"
#include "repository/trade/trade_repository.h"
#include "repository/trade/trade_report_sql.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

// Serves both public forms: member 0 leaves the member condition out. A caller that means one
// member must therefore refuse 0 first, or a missing id would return the whole shop's sums. The
// marks are positional, so the window's two bounds come first in the arguments and the member id
// is appended together with its condition.
Result<std::vector<TradeActionSum>> TradeRepository::sumCashByAction(TimePoint start, TimePoint end,
                                                                     uint64_t memberID) const {
    Args args{start, end};
    std::string sql =
        "SELECT `type` AS `type`, SUM(`cash_delta`) AS `cash_delta`, COUNT(*) AS `count` FROM `trades` WHERE " +
        std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ? AND `card_delta` = 0";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    sql += " GROUP BY `type` ORDER BY `type`";
    auto rows = TL_TRY(db_->Query(sql, args));
    using R = TradeActionSum;
    // The names given here have to equal the aliases in the SELECT; renaming one means renaming
    // both.
    return ReadByAlias<R>(rows, Alias("type", &R::Type), Alias("cash_delta", &R::CashDelta),
                          Alias("count", &R::Count));
}

Result<std::vector<TradeActionSum>> TradeRepository::SumCashByAction(TimePoint start, TimePoint end) const {
    return sumCashByAction(start, end, 0);
}

Result<std::vector<TradeActionSum>> TradeRepository::SumCashByActionByMember(uint64_t memberID, TimePoint start,
                                                                             TimePoint end) const {
    // Passed on, a 0 would turn the member filter off instead of finding nothing.
    if (memberID == 0) return Fail(ErrReportMemberIDRequired);
    return sumCashByAction(start, end, memberID);
}

// Built like the sums by type but over other trades: here the cash must have moved, there the card
// value must not have. A trade with both deltas at 0 is counted there and not here; one with cash
// 500 and a card delta of 500 is counted here and not there. The counts of the two reports need
// not agree.
Result<std::vector<TradeActionChannelSum>> TradeRepository::sumCashByActionChannel(TimePoint start, TimePoint end,
                                                                                   uint64_t memberID) const {
    // Selected, grouped and ordered by the same expression, so that NULL, '' and 'cash' fall into
    // one group. The bare column name would be ambiguous with the alias of the same name and could
    // split them.
    const std::string channel(kChannelExpr);
    Args args{start, end};
    std::string sql = "SELECT `type` AS `type`, " + channel +
                      " AS `pay_channel`, SUM(`cash_delta`) AS `cash_delta`, COUNT(*) AS `cnt` FROM `trades` WHERE " +
                      std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ? AND `cash_delta` <> 0";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    sql += " GROUP BY `type`, " + channel + " ORDER BY `type`, " + channel;
    auto rows = TL_TRY(db_->Query(sql, args));
    using R = TradeActionChannelSum;
    return ReadByAlias<R>(rows, Alias("type", &R::Type), Alias("pay_channel", &R::PayChannel),
                          Alias("cash_delta", &R::CashDelta), Alias("cnt", &R::Cnt));
}

Result<std::vector<TradeActionChannelSum>> TradeRepository::SumCashByActionChannel(TimePoint start,
                                                                                   TimePoint end) const {
    return sumCashByActionChannel(start, end, 0);
}

Result<std::vector<TradeActionChannelSum>> TradeRepository::SumCashByActionChannelByMember(uint64_t memberID,
                                                                                           TimePoint start,
                                                                                           TimePoint end) const {
    if (memberID == 0) return Fail(ErrReportMemberIDRequired);
    return sumCashByActionChannel(start, end, memberID);
}

// An aggregate without GROUP BY returns one row even when it finds no trade, so an empty day comes
// back with a sum of 0, thanks to COALESCE, and a count of 0.
Result<std::vector<TradeDailyCash>> TradeRepository::SumCashByDay(TimePoint start, TimePoint end) const {
    auto rows = TL_TRY(QueryPerLocalDay(*db_,
                                        "SELECT ? AS `day`, COALESCE(SUM(`cash_delta`), 0) AS `cash_delta`, COUNT(*) "
                                        "AS `cnt` FROM `trades` WHERE " +
                                            std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ?",
                                        start, end));
    // The day's count only tells a day without trades.
    struct DayRow : TradeDailyCash {
        int64_t Cnt = 0;
    };
    auto days = TL_TRY(ReadByAlias<DayRow>(rows, Alias("day", &DayRow::Day), Alias("cash_delta", &DayRow::CashDelta),
                                           Alias("cnt", &DayRow::Cnt)));
    std::vector<TradeDailyCash> out;
    // The count decides, not the sum: a day of +500 and -500 stays with cash 0 because its count
    // is 2. The cast moves out just the base part, which leaves the helper count behind.
    for (auto& d : days) {
        // A day without a live trade has no row, as when grouping by day.
        if (d.Cnt != 0) out.push_back(std::move(static_cast<TradeDailyCash&>(d)));
    }
    return out;
}

}  // namespace tellam::repository
