#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "repository/staff/commission_preset_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/trade/trade_commission_repository.h"
#include "repository/trade/trade_repository.h"
#include "service/staff/commission_plan.h"
#include "service/trade/trade_records.h"

namespace tellam::service {

inline const Error ErrReversalCommission = Error::New("冲正记录不能单独设置提成，请修改原交易");
inline const Error ErrTradeTypeNoCommission = Error::New("该交易类型不支持设置提成");

// The commission of a stored trade, set after the sale: read, previewed,
// saved and cleared. The saves go through the commission store, which
// re-derives every cancel and refund of the trade in the same transaction;
// previews go through the same planner as the sales, so they agree with
// what a sale or a save stores.
class TradeCommissionService {
public:
    TradeCommissionService(std::shared_ptr<repository::TradeRepository> trades,
                           std::shared_ptr<repository::TradeCommissionRepository> commissions,
                           std::shared_ptr<repository::EmployeeRepository> employees,
                           std::shared_ptr<repository::CommissionPresetRepository> presets)
        : trades_(std::move(trades)),
          commissions_(std::move(commissions)),
          employees_(std::move(employees)),
          presets_(std::move(presets)) {}

    [[nodiscard]] Result<TradeCommissionSettingsResponse> Get(uint64_t tradeID) const;
    [[nodiscard]] Result<TradeCommissionPreviewResponse> Preview(const TradeCommissionPreviewRequest& req) const;
    // Against the consumption the till is about to write; no trade is
    // looked up.
    [[nodiscard]] Result<TradeCommissionPreviewResponse> PreviewCheckout(
        const CheckoutCommissionPreviewRequest& req) const;
    [[nodiscard]] Status Save(const TradeCommissionPreviewRequest& req, uint64_t operatorID) const;
    // Keeps the attributed employees at share 0 and removes the commission.
    [[nodiscard]] Status Clear(uint64_t tradeID, uint64_t operatorID) const;

    // The live trade when it may carry a commission of its own: refused in
    // this order when missing, a reversal, or of a type without commission.
    [[nodiscard]] Result<model::Trade> FindCommissionableTrade(uint64_t tradeID) const;

private:
    struct Built {
        model::Trade trade;
        commissionPlan plan;
    };
    [[nodiscard]] Result<Built> Build(uint64_t tradeID, const CommissionInput& in) const;
    [[nodiscard]] Result<commissionPlan> Plan(const model::Trade& trade, const CommissionInput& in) const;
    [[nodiscard]] Result<std::vector<int64_t>> PresetValues(const model::CommissionPresetType& type) const;

    std::shared_ptr<repository::TradeRepository> trades_;
    std::shared_ptr<repository::TradeCommissionRepository> commissions_;
    std::shared_ptr<repository::EmployeeRepository> employees_;
    std::shared_ptr<repository::CommissionPresetRepository> presets_;
};

std::shared_ptr<TradeCommissionService> NewTradeCommissionService(
    std::shared_ptr<repository::TradeRepository> trades,
    std::shared_ptr<repository::TradeCommissionRepository> commissions,
    std::shared_ptr<repository::EmployeeRepository> employees,
    std::shared_ptr<repository::CommissionPresetRepository> presets);

}  // namespace tellam::service
