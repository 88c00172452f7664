#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "model/trade.h"
#include "repository/trade/trade_repository.h"

namespace tellam::service {

inline const Error ErrTradeNotFound = Error::New("交易记录不存在");

// The trade list's filters, handed to the repository as they are.
struct TradeListQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    std::string Type;
    std::string PayChannel;
    uint64_t MemberID = 0;
    std::string Keyword;
    std::string StartDate;  // "YYYY-MM-DD", both end days included
    std::string EndDate;
};

// The trade ledger as the trade screens, the member screens, the dashboard
// and the AI connector read it. It only reads: the ledger is written by the
// money transactions themselves.
class TradeService {
public:
    explicit TradeService(std::shared_ptr<repository::TradeRepository> trades) : trades_(std::move(trades)) {}

    [[nodiscard]] Result<repository::TradePage> List(const TradeListQuery& q) const;
    // With its relations; ErrTradeNotFound when there is no live trade of that id.
    [[nodiscard]] Result<model::Trade> GetByID(uint64_t id) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
};

std::shared_ptr<TradeService> NewTradeService(std::shared_ptr<repository::TradeRepository> trades);

}  // namespace tellam::service
