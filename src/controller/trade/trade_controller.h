#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/trade/trade_commission_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/trade/trade_commission_service.h"
#include "service/trade/trade_service.h"

namespace tellam::controller {

inline const Error ErrTradeIDRequired = Error::New("交易记录ID不能为空");
// Carries the cause: "编码提成上下文失败: …".
inline const Error ErrEncodeCommissionContext = Error::New("编码提成上下文失败");

// The route of the commission window of a sale being entered: the context
// as one JSON object under the single query key "ctx".
[[nodiscard]] Result<std::string> CheckoutCommissionRoute(const CheckoutCommissionWindowRequest& req);

// The bound service "Trade": the trade list, one trade's details and its
// detail window, and the commission of a trade or of a sale being entered.
// Any logged-in operator may read trades; the commission of a trade is shown
// only to account 1 and to managers, as stored now, and only they reach the
// commission methods.
class TradeController {
public:
    TradeController(std::shared_ptr<service::TradeService> trades,
                    std::shared_ptr<service::TradeCommissionService> commissions, std::shared_ptr<const Guard> guard,
                    std::shared_ptr<const infra::validator::Validator> validator,
                    std::shared_ptr<WindowOpener> windows, std::shared_ptr<const Events> events);

    [[nodiscard]] Result<service::TradeListResponse> List(service::TradeListRequest req) const;
    [[nodiscard]] Result<service::TradeResponse> Get(uint64_t id) const;
    // One window per trade; an open one is brought up instead. A window the
    // pool could not make is no failure of the call: the pool logs it.
    [[nodiscard]] Status OpenDetailWindow(uint64_t id) const;

    // The commission methods, managers only; the check comes before the
    // request is looked at.
    [[nodiscard]] Status OpenCommissionWindow(uint64_t id) const;
    [[nodiscard]] Status OpenCheckoutCommissionWindow(CheckoutCommissionWindowRequest req) const;
    [[nodiscard]] Result<service::TradeCommissionSettingsResponse> GetCommissionSettings(uint64_t id) const;
    [[nodiscard]] Result<service::TradeCommissionPreviewResponse> PreviewCommission(
        const service::TradeCommissionPreviewRequest& req) const;
    // Against a consume whose cash is the request's "actualAmount": the
    // opener passes the actual amount of the trade its sale will write.
    [[nodiscard]] Result<service::TradeCommissionPreviewResponse> PreviewCheckoutCommission(
        const service::CheckoutCommissionPreviewRequest& req) const;
    [[nodiscard]] Status SaveCommissionSettings(const service::TradeCommissionPreviewRequest& req) const;
    [[nodiscard]] Status ClearCommissionSettings(uint64_t id) const;

private:
    service::CommissionView CallerCommissionView() const;
    void EmitCommissionChanged() const;

    std::shared_ptr<service::TradeService> trades_;
    std::shared_ptr<service::TradeCommissionService> commissions_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    std::shared_ptr<WindowOpener> windows_;
    std::shared_ptr<const Events> events_;
};

std::shared_ptr<TradeController> NewTradeController(std::shared_ptr<service::TradeService> trades,
                                                    std::shared_ptr<service::TradeCommissionService> commissions,
                                                    std::shared_ptr<const Guard> guard,
                                                    std::shared_ptr<const infra::validator::Validator> validator,
                                                    std::shared_ptr<WindowOpener> windows,
                                                    std::shared_ptr<const Events> events);

platform::shell::BoundService BindTrade(std::shared_ptr<TradeController> c);

}  // namespace tellam::controller
