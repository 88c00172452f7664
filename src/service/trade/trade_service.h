#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "model/trade.h"
#include "repository/trade/trade_repository.h"
#include "service/trade/trade_records.h"

namespace tellam::service {

inline const Error ErrTradeNotFound = Error::New("交易记录不存在");

// The trade ledger as the trade screens, the member screens, the dashboard
// and the AI connector read it. It only reads: the ledger is written by the
// money transactions themselves.
class TradeService {
public:
    explicit TradeService(std::shared_ptr<repository::TradeRepository> trades) : trades_(std::move(trades)) {}

    // One page of the ledger, the filters handed to the repository as they
    // are but the keyword, which is trimmed. A page of 0 is the first, a
    // size of 0 is ten.
    [[nodiscard]] Result<TradeListResponse> List(const TradeListRequest& q,
                                                 CommissionView view = CommissionView::Hidden) const;
    // With its relations; ErrTradeNotFound when there is no live trade of that id.
    [[nodiscard]] Result<model::Trade> GetByID(uint64_t id) const;
    [[nodiscard]] Result<TradeResponse> Get(uint64_t id, CommissionView view) const;

private:
    std::shared_ptr<repository::TradeRepository> trades_;
};

std::shared_ptr<TradeService> NewTradeService(std::shared_ptr<repository::TradeRepository> trades);

}  // namespace tellam::service
