#pragma once

#include <memory>
#include <vector>

#include "base/error.h"
#include "model/bill.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/member/member_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/report/dashboard_records.h"

namespace tellam::service {

// The home page's day: computed from the ledger on every call.
class DashboardService {
public:
    DashboardService(std::shared_ptr<repository::TradeRepository> trades,
                     std::shared_ptr<repository::BillRepository> bills,
                     std::shared_ptr<repository::MemberRepository> members)
        : trades_(std::move(trades)), bills_(std::move(bills)), members_(std::move(members)) {}

    [[nodiscard]] Result<DashboardSummaryResponse> Summary(model::TimePoint now) const;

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
std::vector<DashboardChannelCashResponse> fillChannelCash(const std::vector<repository::TradeActionChannelSum>& rows);
DashboardFeedItemResponse tradeFeedItem(const model::Trade& t);
DashboardFeedItemResponse cardBillFeedItem(const model::Bill& b);
// Seven days from `firstDay`, oldest first, 0 for a day without a row.
std::vector<DashboardDayCashResponse> fillDailyTrend(const std::vector<repository::TradeDailyCash>& rows,
                                             model::TimePoint firstDay);

}  // namespace tellam::service
