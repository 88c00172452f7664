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

service::CommissionInput CommissionSettingsFields::ToInput(uint64_t tradeID) const {
    service::CommissionInput in;
    in.TradeID = tradeID;
    in.EmployeeIDs = EmployeeIDs;
    in.CommissionMode = CommissionMode;
    in.PerformanceMode = PerformanceMode;
    in.PerformanceAmount = PerformanceAmount;
    in.CommissionRateBp = CommissionRateBp;
    in.FixedAmount = FixedAmount;
    in.Shares.reserve(Shares.size());
    for (const auto& s : Shares) in.Shares.push_back({s.EmployeeID, s.ShareBp});
    return in;
}

Result<std::string> CheckoutCommissionRoute(const CheckoutCommissionWindowRequest& req) {
    // Built key by key: the window reads the fields in this order.
    nlohmann::ordered_json ctx;
    ctx["requestId"] = req.RequestID;
    ctx["opener"] = req.Opener;
    ctx["scene"] = req.Scene.str();
    ctx["actualAmount"] = req.ActualAmount;
    ctx["memberName"] = req.MemberName;
    ctx["employeeIds"] = req.EmployeeIDs;
    if (req.Commission) {
        const auto& d = *req.Commission;
        nlohmann::ordered_json draft;
        draft["performanceMode"] = d.PerformanceMode.str();
        draft["performanceAmount"] = d.PerformanceAmount;
        draft["commissionMode"] = d.CommissionMode.str();
        draft["commissionRateBp"] = d.CommissionRateBp;
        draft["fixedAmount"] = d.FixedAmount;
        draft["shares"] = nlohmann::ordered_json::array();
        for (const auto& s : d.Shares) draft["shares"].push_back({{"employeeId", s.EmployeeID}, {"shareBp", s.ShareBp}});
        ctx["commission"] = std::move(draft);
    } else {
        ctx["commission"] = nullptr;
    }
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
    const TradeCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    return commissions_->Preview(req.ToInput(req.TradeID));
}

Result<service::TradeCommissionPreviewResponse> TradeController::PreviewCheckoutCommission(
    const CheckoutCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    model::Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kConsume);
    draft.CashDelta = req.ActualAmount;
    return commissions_->PreviewCheckout(draft, req.ToInput(0));
}

Status TradeController::SaveCommissionSettings(const TradeCommissionPreviewRequest& req) const {
    TL_CHECK(requirePrepaidCommissionAccess(*guard_));
    TL_CHECK(validator_->Validate(req));
    const auto session = TL_TRY(guard_->RequireLogin());
    TL_CHECK(commissions_->Save(req.ToInput(req.TradeID), session.AdminID));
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
