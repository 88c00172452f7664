#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "repository/member/member_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/report/stats_range.h"

namespace tellam::service {

struct BalanceStatsMemberQuery : BalanceStatsQuery {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;
};

struct BalanceStatsDay {
    std::string Date;
    int64_t RechargeDelta = 0, ConsumeDelta = 0, NetDelta = 0;
    bool operator==(const BalanceStatsDay&) const = default;
};

struct BalanceStatsBucket {
    std::string Bucket;
    int64_t Count = 0, Amount = 0;
    bool operator==(const BalanceStatsBucket&) const = default;
};

struct BalanceStatsSummary {
    std::string StartDate, EndDate;
    int64_t OpeningBalance = 0, NetChange = 0, ClosingBalance = 0, CurrentTotalBalance = 0;
    bool Reconciled = false;
    int64_t RechargeBalance = 0, RechargeCash = 0, RechargeGift = 0, RechargeCount = 0, ConsumeBalance = 0,
            ConsumeTradeCount = 0, ConsumeMemberCount = 0, RefundBalance = 0, RefundCount = 0,
            ConsumeCancelBalance = 0, ConsumeCancelCount = 0, RechargeCancelBalance = 0, RechargeCancelCount = 0,
            WithdrawalBalance = 0, WithdrawalCount = 0, MemberTotal = 0, BalanceMemberCount = 0;
    std::vector<BalanceStatsDay> Trend;
    std::vector<BalanceStatsBucket> BalanceBuckets;
};

struct BalanceStatsMemberRow {
    uint64_t MemberID = 0;
    std::string Nickname, Phone;
    bool MemberDeleted = false;
    int64_t CurrentBalance = 0, NetDelta = 0, RechargeDelta = 0, GiftDelta = 0, ConsumeDelta = 0, RefundDelta = 0,
            ConsumeCancelDelta = 0, RechargeCancelDelta = 0, WithdrawalDelta = 0, TradeCount = 0;
    std::string LastTradeAt;
};

struct BalanceStatsMemberPage {
    int64_t Total = 0;
    std::vector<BalanceStatsMemberRow> List;
};

// How the members' stored value moved over the chosen days.
class BalanceStatsService {
public:
    BalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                        std::shared_ptr<repository::MemberRepository> members)
        : trades_(std::move(trades)), members_(std::move(members)) {}

    [[nodiscard]] Result<BalanceStatsSummary> Summary(const BalanceStatsQuery& q, model::TimePoint now) const;
    [[nodiscard]] Result<BalanceStatsMemberPage> MemberPage(const BalanceStatsMemberQuery& q,
                                                            model::TimePoint now) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::MemberRepository> members_;
};

std::shared_ptr<BalanceStatsService> NewBalanceStatsService(std::shared_ptr<repository::TradeRepository> trades,
                                                            std::shared_ptr<repository::MemberRepository> members);

}  // namespace tellam::service
