// The commission methods of the bound service "Trade".
#include <string>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "controller/commission_access.h"
#include "controller/picker_query.h"
#include "controller/trade/trade_controller.h"

namespace tellam::controller {

namespace {

constexpr WindowSize kCommissionSize{680, 618, 560, 500};

WindowRequest TradeCommissionWindow(uint64_t id) {
    const std::string n = std::to_string(id);
    return PopupRequest("trade-commission-" + n, "/trade-commission/" + n, "提成设置 · #" + n, kCommissionSize,
                        "trade-commission");
}

}  // namespace

Result<std::string> CheckoutCommissionRoute(const CheckoutCommissionWindowRequest& req) {
    // The window reads the context in the order the request declares it.
    const nlohmann::ordered_json ctx = infra::validator::Encode(req);
    std::string text;
    try {
        text = ctx.dump();
    } catch (const nlohmann::json::exception& e) {
        // A text that is not UTF-8 (a member name pasted from elsewhere).
        return Fail(Error::Wrap(ErrEncodeCommissionContext.Text(), Error::New(e.what())));
    }
    return "/checkout-commission?" + EncodeQuery({{"ctx", text}});
}

void TradeController::EmitCommissionChanged() const {
    if (events_) events_->Emit("trade-commission-changed", true);
}

Status TradeController::OpenCommissionWindow(uint64_t id) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    if (id == 0) return Fail(ErrTradeIDRequired);
    TL_TRY(commissions_->Get(id));
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    // A window that could not be shown loses nothing: the pool has logged
    // why, and the operator may ask again.
    windows_->Acquire(TradeCommissionWindow(id));
    return Ok();
}

Status TradeController::OpenCheckoutCommissionWindow(CheckoutCommissionWindowRequest req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    req.RequestID = base::TrimSpace(req.RequestID);
    req.Opener = base::TrimSpace(req.Opener);
    req.MemberName = base::TrimSpace(req.MemberName);
    TL_CHECK(validator_->Validate(req));
    if (!windows_ || !windows_->AppExists()) return Fail(ErrAppNotReady);
    auto route = TL_TRY(CheckoutCommissionRoute(req));
    // One window serves every page; an open one keeps its route and learns
    // of a new context from the opener's page event.
    windows_->Acquire(PopupRequest("checkout-commission", std::move(route), "提成设置 · 本单", kCommissionSize,
                                   "checkout-commission"));
    return Ok();
}

Result<service::TradeCommissionSettingsResponse> TradeController::GetCommissionSettings(uint64_t id) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    if (id == 0) return Fail(ErrTradeIDRequired);
    return commissions_->Get(id);
}

Result<service::TradeCommissionPreviewResponse> TradeController::PreviewCommission(
    const service::TradeCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    return commissions_->Preview(req);
}

Result<service::TradeCommissionPreviewResponse> TradeController::PreviewCheckoutCommission(
    const service::CheckoutCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    return commissions_->PreviewCheckout(req);
}

Status TradeController::SaveCommissionSettings(const service::TradeCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    const auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(commissions_->Save(req, session.AdminID));
    EmitCommissionChanged();
    return Ok();
}

Status TradeController::ClearCommissionSettings(uint64_t id) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    if (id == 0) return Fail(ErrTradeIDRequired);
    const auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(commissions_->Clear(id, session.AdminID));
    EmitCommissionChanged();
    return Ok();
}

}  // namespace tellam::controller
