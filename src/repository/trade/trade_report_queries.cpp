// The trade aggregates that the dashboard, the cash statistics and the
// business summary share.
#include <string>

#include "repository/local_days.h"
#include "repository/trade/trade_repository.h"
#include "repository/trade/trade_report_sql.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

Result<std::vector<TradeActionSum>> TradeRepository::sumCashByAction(TimePoint start, TimePoint end,
                                                                     uint64_t memberID) const {
    Args args{start, end};
    std::string sql =
        "SELECT `type`, SUM(`cash_delta`) AS `cash_delta`, COUNT(*) AS `cnt` FROM `trades` WHERE " +
        std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ? AND `card_delta` = 0";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    sql += " GROUP BY `type` ORDER BY `type`";
    auto rows = TL_TRY(db_->Query(sql, args));
    std::vector<TradeActionSum> out;
    out.reserve(rows.size());
    for (const auto& r : rows.rows) {
        out.push_back({model::TradeAction(r.Get<std::string>(0)), r.Get<int64_t>(1), r.Get<int64_t>(2)});
    }
    return out;
}

Result<std::vector<TradeActionSum>> TradeRepository::SumCashByAction(TimePoint start, TimePoint end) const {
    return sumCashByAction(start, end, 0);
}

Result<std::vector<TradeActionSum>> TradeRepository::SumCashByActionByMember(uint64_t memberID, TimePoint start,
                                                                             TimePoint end) const {
    if (memberID == 0) return Fail(ErrReportMemberIDRequired);
    return sumCashByAction(start, end, memberID);
}

Result<std::vector<TradeActionChannelSum>> TradeRepository::sumCashByActionChannel(TimePoint start, TimePoint end,
                                                                                   uint64_t memberID) const {
    const std::string channel(kChannelExpr);
    Args args{start, end};
    std::string sql = "SELECT `type`, " + channel +
                      " AS `pay_channel`, SUM(`cash_delta`) AS `cash_delta`, COUNT(*) AS `cnt` FROM `trades` WHERE " +
                      std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ? AND `cash_delta` <> 0";
    if (memberID != 0) {
        sql += " AND `member_id` = ?";
        args.emplace_back(memberID);
    }
    sql += " GROUP BY `type`, " + channel + " ORDER BY `type`, " + channel;
    auto rows = TL_TRY(db_->Query(sql, args));
    std::vector<TradeActionChannelSum> out;
    out.reserve(rows.size());
    for (const auto& r : rows.rows) {
        out.push_back({model::TradeAction(r.Get<std::string>(0)), model::PayChannel(r.Get<std::string>(1)),
                       r.Get<int64_t>(2), r.Get<int64_t>(3)});
    }
    return out;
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

Result<std::vector<TradeDailyCash>> TradeRepository::SumCashByDay(TimePoint start, TimePoint end) const {
    auto rows = TL_TRY(QueryPerLocalDay(*db_,
                                        "SELECT ? AS `day`, COALESCE(SUM(`cash_delta`), 0) AS `cash_delta`, COUNT(*) "
                                        "AS `cnt` FROM `trades` WHERE " +
                                            std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ?",
                                        start, end));
    std::vector<TradeDailyCash> out;
    for (const auto& r : rows.rows) {
        // A day without a live trade has no row, as when grouping by day.
        if (r.Get<int64_t>(2) == 0) continue;
        out.push_back({r.Get<std::string>(0), r.Get<int64_t>(1)});
    }
    return out;
}

}  // namespace tellam::repository
