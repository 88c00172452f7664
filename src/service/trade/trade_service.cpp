/*
 * Serves ledger reads from the repository: list requests get their paging defaults and each row
 * becomes a response for the caller's commission view. Single lookups go through GetByID, so Get
 * shares its error mapping.
 */
#include "service/trade/trade_service.h"

#include "base/text.h"

namespace tellam::service {

Result<TradeListResponse> TradeService::List(const TradeListRequest& q, CommissionView view) const {
    repository::TradeQuery rq;
    rq.Page = q.Page == 0 ? 1 : q.Page;
    rq.PageSize = q.PageSize == 0 ? 10 : q.PageSize;
    rq.Type = q.Type;
    rq.PayChannel = q.PayChannel;
    rq.MemberID = q.MemberID;
    rq.Keyword = base::TrimSpace(q.Keyword);
    rq.StartDate = q.StartDate;
    rq.EndDate = q.EndDate;
    auto page = TL_TRY(trades_->List(rq));
    TradeListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& t : page.Rows) out.List.push_back(TradeResponseOf(t, view));
    return out;
}

Result<model::Trade> TradeService::GetByID(uint64_t id) const {
    auto found = trades_->FindByID(id);
    // Only the record-not-found error is translated. Other repository errors are returned
    // unchanged, so callers can tell a missing trade from a failed query.
    if (!found && found.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrTradeNotFound);
    return found;
}

Result<TradeResponse> TradeService::Get(uint64_t id, CommissionView view) const {
    return TradeResponseOf(TL_TRY(GetByID(id)), view);
}

std::shared_ptr<TradeService> NewTradeService(std::shared_ptr<repository::TradeRepository> trades) {
    return std::make_shared<TradeService>(std::move(trades));
}

}  // namespace tellam::service
