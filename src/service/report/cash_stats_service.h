#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "repository/trade/trade_repository.h"
#include "service/report/stats_range.h"

namespace tellam::service {

// Fails closed: totals that disagree with their split by channel are not
// shown (a type that both took and paid out cash in one channel nets out).
inline const Error ErrCashStatsChannelMismatch = Error::New("收支统计渠道合计与总额不一致");

struct CashStatsMemberQuery : BalanceStatsQuery {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;
};

struct CashStatsChannel {
    std::string PayChannel;
    int64_t Income = 0, Expense = 0, Net = 0, TradeCount = 0;
    bool operator==(const CashStatsChannel&) const = default;
};

struct CashStatsAction {
    std::string Type;
    int64_t Amount = 0;  // positive on both sides
    int64_t TradeCount = 0;
    bool operator==(const CashStatsAction&) const = default;
};

struct CashStatsDay {
    std::string Date;
    int64_t Income = 0, Expense = 0, Net = 0;
    bool operator==(const CashStatsDay&) const = default;
};

struct CashStatsGuest {
    int64_t Income = 0, Expense = 0, Net = 0, TradeCount = 0;
    bool operator==(const CashStatsGuest&) const = default;
};

struct CashStatsSummary {
    std::string StartDate, EndDate;
    int64_t Income = 0, Expense = 0, NetCash = 0, IncomeCount = 0, ExpenseCount = 0, MemberCount = 0;
    CashStatsGuest Guest;
    std::vector<CashStatsChannel> GuestChannels, Channels;
    std::vector<CashStatsAction> IncomeItems, ExpenseItems;
    std::vector<CashStatsDay> Trend;
};

struct CashStatsMemberRow {
    uint64_t MemberID = 0;
    std::string Nickname, Phone;
    bool MemberDeleted = false;
    int64_t Income = 0, Expense = 0, Net = 0, TradeCount = 0;
    std::string LastTradeAt;
    std::vector<CashStatsChannel> Channels;
};

struct CashStatsMemberPage {
    int64_t Total = 0;
    std::vector<CashStatsMemberRow> List;
};

// The money that came in through the till and went out of it: every live
// trade whose cash delta is not 0.
class CashStatsService {
public:
    explicit CashStatsService(std::shared_ptr<repository::TradeRepository> trades) : trades_(std::move(trades)) {}

    [[nodiscard]] Result<CashStatsSummary> Summary(const BalanceStatsQuery& q, model::TimePoint now) const;
    [[nodiscard]] Result<CashStatsMemberPage> MemberPage(const CashStatsMemberQuery& q, model::TimePoint now) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
};

std::shared_ptr<CashStatsService> NewCashStatsService(std::shared_ptr<repository::TradeRepository> trades);

std::vector<CashStatsChannel> fillCashStatsChannels(const std::vector<repository::TradeActionChannelSum>& rows);
// Income items, then expense items.
std::pair<std::vector<CashStatsAction>, std::vector<CashStatsAction>> fillCashStatsActions(
    const std::vector<repository::TradeActionChannelSum>& rows);
std::vector<CashStatsDay> fillCashStatsTrend(const std::vector<repository::TradeDailyCashSplit>& rows,
                                             model::TimePoint start, model::TimePoint end);
std::vector<CashStatsChannel> fillMemberCashChannels(const std::vector<repository::CashMemberChannelRow>& rows);

}  // namespace tellam::service
