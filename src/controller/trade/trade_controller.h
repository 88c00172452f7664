#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/trade/trade_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/trade/trade_service.h"

namespace tellam::controller {

inline const Error ErrTradeIDRequired = Error::New("交易记录ID不能为空");

// The bound service "Trade": the trade list, one trade's details and its
// detail window. Any logged-in operator may read trades; the commission of
// a trade is shown only to account 1 and to managers, as stored now.
class TradeController {
public:
    TradeController(std::shared_ptr<service::TradeService> trades, std::shared_ptr<const Guard> guard,
                    std::shared_ptr<const infra::validator::Validator> validator,
                    std::shared_ptr<WindowOpener> windows);

    [[nodiscard]] Result<TradeListResponse> List(TradeListRequest req) const;
    [[nodiscard]] Result<TradeResponse> Get(uint64_t id) const;
    // One window per trade; an open one is brought up instead. A window the
    // pool could not make is no failure of the call: the pool logs it.
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

private:
    CommissionView commissionView() const;

    std::shared_ptr<service::TradeService> trades_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<WindowOpener> windows_;
};

std::shared_ptr<TradeController> NewTradeController(std::shared_ptr<service::TradeService> trades,
                                                    std::shared_ptr<const Guard> guard,
                                                    std::shared_ptr<const infra::validator::Validator> validator,
                                                    std::shared_ptr<WindowOpener> windows);

platform::shell::BoundService BindTrade(std::shared_ptr<TradeController> c);

}  // namespace tellam::controller
