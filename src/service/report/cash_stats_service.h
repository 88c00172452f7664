#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/error.h"
#include "repository/trade/trade_repository.h"
#include "service/report/stats_range.h"
#include "service/report/stats_records.h"

namespace tellam::service {

// Fails closed: totals that disagree with their split by channel are not
// shown (a type that both took and paid out cash in one channel nets out).
inline const Error ErrCashStatsChannelMismatch = Error::New("收支统计渠道合计与总额不一致");

// The money that came in through the till and went out of it: every live
// trade whose cash delta is not 0.
class CashStatsService {
public:
    explicit CashStatsService(std::shared_ptr<repository::TradeRepository> trades) : trades_(std::move(trades)) {}

    [[nodiscard]] Result<CashStatsSummaryResponse> Summary(const CashStatsRequest& q, model::TimePoint now) const;
    [[nodiscard]] Result<CashStatsMemberPageResponse> MemberPage(const CashStatsMemberPageRequest& q,
                                                                 model::TimePoint now) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
};

std::shared_ptr<CashStatsService> NewCashStatsService(std::shared_ptr<repository::TradeRepository> trades);

std::vector<CashStatsChannelResponse> fillCashStatsChannels(const std::vector<repository::TradeActionChannelSum>& rows);
// Income items, then expense items.
std::pair<std::vector<CashStatsActionResponse>, std::vector<CashStatsActionResponse>> fillCashStatsActions(
    const std::vector<repository::TradeActionChannelSum>& rows);
std::vector<CashStatsDayResponse> fillCashStatsTrend(const std::vector<repository::TradeDailyCashSplit>& rows,
                                                     model::TimePoint start, model::TimePoint end);
std::vector<CashStatsChannelResponse> fillMemberCashChannels(
    const std::vector<repository::CashMemberChannelRow>& rows);

}  // namespace tellam::service
