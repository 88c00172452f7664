/*
 * Puts the login check, the request check and the caller's right to see commission in front of the
 * trade service, and opens one detail window per trade. A read passes the login first, then its
 * input check, and reaches the service with a view flag that decides whether commission is shown.
 * The binding at the end publishes these reads together with the commission methods, which are
 * defined in a separate source file of the same class.
 */
#include "controller/trade/trade_controller.h"

#include <string>

#include "controller/binding.h"
#include "controller/commission_access.h"

namespace tellam::controller {

namespace {

// Opening width and height, then the smallest width and height.
constexpr WindowSize kDetailSize{720, 700, 640, 600};

// One window per trade; all of them share one remembered size.
WindowRequest DetailWindow(uint64_t id) {
    // Trade 42 gives the kind "trade-detail-42" and the route "/trade-detail/42". The id in the
    // kind keeps the windows of two trades apart.
    const std::string n = std::to_string(id);
    return PopupRequest("trade-detail-" + n, "/trade-detail/" + n, "交易详情 · #" + n, kDetailSize, "trade-detail");
}

}  // namespace

TradeController::TradeController(std::shared_ptr<service::TradeService> trades,
                                 std::shared_ptr<service::TradeCommissionService> commissions,
                                 std::shared_ptr<const Guard> guard,
                                 std::shared_ptr<const infra::validator::Validator> validator,
                                 std::shared_ptr<WindowOpener> windows, std::shared_ptr<const Events> events)
    : trades_(std::move(trades)),
      commissions_(std::move(commissions)),
      guard_(std::move(guard)),
      validator_(std::move(validator)),
      windows_(std::move(windows)),
      events_(std::move(events)) {}

// Lacking the right hides the commission and does not fail the read. The right is asked for again
// on every call, so nothing here remembers an earlier answer.
service::CommissionView TradeController::CallerCommissionView() const {
    return canViewCommission(*guard_) ? service::CommissionView::Shown : service::CommissionView::Hidden;
}

Result<service::TradeListResponse> TradeController::List(service::TradeListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // The login comes before this, so a caller who is not logged in gets the login error even for
    // a bad filter.
    TL_CHECK(validator_->Validate(req));
    // Read once for the page, so that every row of it agrees.
    return trades_->List(req, CallerCommissionView());
}

Result<service::TradeResponse> TradeController::Get(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrTradeIDRequired);
    return trades_->Get(id, CallerCommissionView());
}

Status TradeController::OpenDetailWindow(uint64_t id) const {
    TL_TRY(guard_->RequireLogin());
    if (id == 0) return Fail(ErrTradeIDRequired);
    // The trade is read only to prove that it exists; its value is dropped. An unknown id
    // therefore fails here and never opens an empty window.
    TL_TRY(trades_->GetByID(id));
    // The opener may be null, so it is tested before it is asked about the application.
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    // A detail window that could not be shown loses nothing: the pool has
    // logged why, and the operator may ask again.
    windows_->Acquire(DetailWindow(id));
    return Ok();
}

std::shared_ptr<TradeController> NewTradeController(std::shared_ptr<service::TradeService> trades,
                                                    std::shared_ptr<service::TradeCommissionService> commissions,
                                                    std::shared_ptr<const Guard> guard,
                                                    std::shared_ptr<const infra::validator::Validator> validator,
                                                    std::shared_ptr<WindowOpener> windows,
                                                    std::shared_ptr<const Events> events) {
    return std::make_shared<TradeController>(std::move(trades), std::move(commissions), std::move(guard),
                                             std::move(validator), std::move(windows), std::move(events));
}

platform::shell::BoundService BindTrade(std::shared_ptr<TradeController> c) {
    platform::shell::BoundService s("Trade");
    // The strings are the names under which callers reach the methods; renaming a C++ method does
    // not change them, but editing a string does.
    BindMethod(s, "List", c, &TradeController::List);
    BindMethod(s, "Get", c, &TradeController::Get);
    BindMethod(s, "OpenDetailWindow", c, &TradeController::OpenDetailWindow);
    BindMethod(s, "OpenCommissionWindow", c, &TradeController::OpenCommissionWindow);
    BindMethod(s, "OpenCheckoutCommissionWindow", c, &TradeController::OpenCheckoutCommissionWindow);
    BindMethod(s, "GetCommissionSettings", c, &TradeController::GetCommissionSettings);
    BindMethod(s, "PreviewCommission", c, &TradeController::PreviewCommission);
    BindMethod(s, "PreviewCheckoutCommission", c, &TradeController::PreviewCheckoutCommission);
    BindMethod(s, "SaveCommissionSettings", c, &TradeController::SaveCommissionSettings);
    BindMethod(s, "ClearCommissionSettings", c, &TradeController::ClearCommissionSettings);
    return s;
}

}  // namespace tellam::controller
