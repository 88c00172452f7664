/*
 * Reads, previews, saves and clears the commission of a trade that is already in the ledger. Work
 * on a stored trade starts in FindCommissionableTrade, which loads it and refuses what may not
 * carry a commission; Build adds the plan, which Preview turns into an answer and Save hands to
 * the commission store. PreviewCheckout has no trade to load and plans against a draft. An error
 * at one step ends the call through TL_TRY, so the store is reached only with a finished plan.
 */
#include "service/trade/trade_commission_service.h"

#include "model/trade_rules.h"
#include "platform/sql/errors.h"
#include "service/trade/trade_service.h"

namespace tellam::service {

using model::CommissionPresetType;
using model::Trade;

namespace {

// Keeps the plan's employee order and drops the shares, since the answer carries only an id and an
// amount for each employee.
TradeCommissionPreviewResponse PreviewOf(const commissionPlan& plan) {
    TradeCommissionPreviewResponse out;
    out.PerformanceAmount = plan.commission.PerformanceAmount;
    out.CommissionAmount = plan.commission.CommissionAmount;
    out.Employees.reserve(plan.employees.size());
    for (const auto& row : plan.employees) out.Employees.push_back({row.EmployeeID, row.CommissionAmount});
    return out;
}

// The member as the window names it: nickname, else phone; a walk-in (or a
// member who is gone) reads "散客".
std::string MemberNameOf(const Trade& t) {
    if (t.MemberID == 0 || t.Member.ID == 0) return "散客";
    return t.Member.Nickname.empty() ? t.Member.Phone : t.Member.Nickname;
}

}  // namespace

Result<Trade> TradeCommissionService::FindCommissionableTrade(uint64_t tradeID) const {
    auto found = trades_->FindByID(tradeID);
    if (!found) {
        // Only a missing row becomes ErrTradeNotFound; other repository errors pass on unchanged,
        // so a failed query is not mistaken for an unknown id.
        if (found.error().Is(platform::sql::ErrRecordNotFound)) return Fail(ErrTradeNotFound);
        return Fail(found.error());
    }
    if (model::IsReversal(*found)) return Fail(ErrReversalCommission);
    if (!model::SupportsCommission(*found)) return Fail(ErrTradeTypeNoCommission);
    return std::move(*found);
}

// Nothing is sorted here: the ascending order promised by the settings response has to come from
// ListByType.
Result<std::vector<int64_t>> TradeCommissionService::PresetValues(const CommissionPresetType& type) const {
    auto presets = TL_TRY(presets_->ListByType(type));
    std::vector<int64_t> out;
    out.reserve(presets.size());
    for (const auto& p : presets) out.push_back(p.Value);
    return out;
}

Result<TradeCommissionSettingsResponse> TradeCommissionService::Get(uint64_t tradeID) const {
    const Trade trade = TL_TRY(FindCommissionableTrade(tradeID));
    TradeCommissionSettingsResponse s;
    s.TradeID = trade.ID;
    s.Type = trade.Type;
    s.MemberID = trade.MemberID;
    s.MemberName = MemberNameOf(trade);
    s.CreatedAt = trade.CreatedAt;
    s.ActualAmount = model::ActualAmount(trade);
    // Filled apart from Commission: after a Clear the employees are still listed, at share 0,
    // while the summary is absent.
    s.Employees = CommissionEmployeesOf(trade);
    s.Commission = CommissionSummaryOf(trade);
    s.FixedAmountPresets = TL_TRY(PresetValues(CommissionPresetType(CommissionPresetType::kFixed)));
    s.RatioPresets = TL_TRY(PresetValues(CommissionPresetType(CommissionPresetType::kRatio)));
    return s;
}

// Stored and draft trades both come through here, which is what keeps preview and saved figures
// alike. The employees are resolved first, so a failure there ends the call before planning.
Result<commissionPlan> TradeCommissionService::Plan(const Trade& trade, const CommissionInput& in) const {
    auto resolved = TL_TRY(resolveTradeEmployees(*employees_, in.EmployeeIDs));
    return PlanCommission(&trade, in, resolved);
}

Result<TradeCommissionService::Built> TradeCommissionService::Build(uint64_t tradeID, const CommissionInput& in) const {
    Built b;
    // The trade must be in place before the next line, which plans against it; Save later needs
    // both.
    b.trade = TL_TRY(FindCommissionableTrade(tradeID));
    b.plan = TL_TRY(Plan(b.trade, in));
    return b;
}

Result<TradeCommissionPreviewResponse> TradeCommissionService::Preview(const TradeCommissionPreviewRequest& req) const {
    auto b = TL_TRY(Build(req.TradeID, req));
    return PreviewOf(b.plan);
}

Result<TradeCommissionPreviewResponse> TradeCommissionService::PreviewCheckout(
    const CheckoutCommissionPreviewRequest& req) const {
    // Only the type and the cash are set, to make the planner see a consumption of
    // req.ActualAmount; the draft is never stored.
    Trade draft;
    draft.Type = model::TradeAction(model::TradeAction::kConsume);
    draft.CashDelta = req.ActualAmount;
    auto p = TL_TRY(Plan(draft, req));
    return PreviewOf(p);
}

Status TradeCommissionService::Save(const TradeCommissionPreviewRequest& req, uint64_t operatorID) const {
    // Plans afresh instead of taking figures from an earlier preview. A refused plan returns here
    // and leaves the stored rows as they were.
    auto b = TL_TRY(Build(req.TradeID, req));
    // The store lists the trade's cancels and refunds itself, under the
    // trade's lock, and derives each of them again from these settings.
    return commissions_->Save(&b.trade, b.plan.commission, b.plan.employees, operatorID);
}

Status TradeCommissionService::Clear(uint64_t tradeID, uint64_t operatorID) const {
    Trade trade = TL_TRY(FindCommissionableTrade(tradeID));
    std::vector<model::TradeEmployee> rows;
    rows.reserve(trade.Employees.size());
    for (const auto& e : trade.Employees) {
        model::TradeEmployee copy = e;
        // The copy gives up the stored row's key, and its share and amount go to 0; the other
        // fields, the employee among them, stay.
        copy.ID = 0;
        copy.ShareBp = 0;
        copy.CommissionAmount = 0;
        rows.push_back(std::move(copy));
    }
    // nullopt stands for no commission. A trade without employees passes an empty list, which also
    // succeeds.
    return commissions_->Save(&trade, std::nullopt, rows, operatorID);
}

std::shared_ptr<TradeCommissionService> NewTradeCommissionService(
    std::shared_ptr<repository::TradeRepository> trades,
    std::shared_ptr<repository::TradeCommissionRepository> commissions,
    std::shared_ptr<repository::EmployeeRepository> employees,
    std::shared_ptr<repository::CommissionPresetRepository> presets) {
    return std::make_shared<TradeCommissionService>(std::move(trades), std::move(commissions), std::move(employees),
                                                    std::move(presets));
}

}  // namespace tellam::service
