#include "service/trade/trade_service.h"

namespace tellam::service {

Result<repository::TradePage> TradeService::List(const TradeListQuery& q) const {
    repository::TradeQuery rq;
    rq.Page = q.Page;
    rq.PageSize = q.PageSize;
    rq.Type = q.Type;
    rq.PayChannel = q.PayChannel;
    rq.MemberID = q.MemberID;
    rq.Keyword = q.Keyword;
    rq.StartDate = q.StartDate;
    rq.EndDate = q.EndDate;
    return trades_->List(rq);
}

Result<model::Trade> TradeService::GetByID(uint64_t id) const {
    auto found = trades_->FindByID(id);
    if (!found && found.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrTradeNotFound);
    return found;
}

std::shared_ptr<TradeService> NewTradeService(std::shared_ptr<repository::TradeRepository> trades) {
    return std::make_shared<TradeService>(std::move(trades));
}

}  // namespace tellam::service
