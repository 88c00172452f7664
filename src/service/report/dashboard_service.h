#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/bill.h"
#include "model/member.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_repository.h"
#include "repository/trade/trade_repository.h"

namespace tellam::service {

struct DashboardChannelCash {
    model::PayChannel PayChannel;
    int64_t CashDelta = 0;
    int64_t Cnt = 0;
    bool operator==(const DashboardChannelCash&) const = default;
};

struct DashboardDayCash {
    std::string Date;
    int64_t CashDelta = 0;
    bool operator==(const DashboardDayCash&) const = default;
};

// "balance", "cash", "gift", "card", "timesCard" or "times".
using DashboardFeedSegmentKind = std::string;

struct DashboardFeedSegment {
    DashboardFeedSegmentKind Kind;
    int64_t Amount = 0;
    int64_t Count = 0;
    std::string Text;
    bool operator==(const DashboardFeedSegment&) const = default;
};

struct DashboardFeedItem {
    std::string Key;
    model::TradeAction Type;
    model::TimePoint At{};
    uint64_t MemberID = 0;
    std::optional<model::Member> Member;
    std::optional<uint64_t> TradeID;
    std::optional<uint64_t> BillID;
    int64_t Amount = 0;
    std::vector<DashboardFeedSegment> Segments;
};

struct DashboardSummary {
    std::vector<repository::TradeActionSum> CashByAction;
    std::vector<DashboardChannelCash> CashByChannel;
    std::vector<DashboardDayCash> Trend;
    int64_t BillCount = 0, CardBillCount = 0, ConsumeAmount = 0, CardDeductAmount = 0, GiftDeductAmount = 0,
            BalancePayAmount = 0, BalancePayCount = 0, MemberTotal = 0, MemberNew = 0;
    std::vector<DashboardFeedItem> Recent;
};

// The home page's day: computed from the ledger on every call.
class DashboardService {
public:
    DashboardService(std::shared_ptr<repository::TradeRepository> trades,
                     std::shared_ptr<repository::BillRepository> bills,
                     std::shared_ptr<repository::MemberRepository> members)
        : trades_(std::move(trades)), bills_(std::move(bills)), members_(std::move(members)) {}

    [[nodiscard]] Result<DashboardSummary> Summary(model::TimePoint now) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<repository::MemberRepository> members_;
};

std::shared_ptr<DashboardService> NewDashboardService(std::shared_ptr<repository::TradeRepository> trades,
                                                      std::shared_ptr<repository::BillRepository> bills,
                                                      std::shared_ptr<repository::MemberRepository> members);

// The four channels first, always, then any other in the order of its first
// row; the cash of every type added up per channel.
std::vector<DashboardChannelCash> fillChannelCash(const std::vector<repository::TradeActionChannelSum>& rows);
DashboardFeedItem tradeFeedItem(const model::Trade& t);
DashboardFeedItem cardBillFeedItem(const model::Bill& b);
// Seven days from `firstDay`, oldest first, 0 for a day without a row.
std::vector<DashboardDayCash> fillDailyTrend(const std::vector<repository::TradeDailyCash>& rows,
                                             model::TimePoint firstDay);

}  // namespace tellam::service
