#pragma once

#include <memory>

#include "service/pointrule/strategy.h"

namespace tellam::service::pointrule {

inline constexpr std::string_view kRuleRechargeAtPar = "recharge_at_par";

// One point for every whole yuan recharged. The gift amount earns nothing,
// and neither the level nor the time makes a difference.
class RechargeAtParStrategy final : public Strategy {
public:
    std::optional<Award> Calculate(const Context& ctx) const override;
    pointrule::Event Event() const override { return pointrule::Event(kEventRecharge); }
    std::string Rule() const override { return std::string(kRuleRechargeAtPar); }
};

std::shared_ptr<const Strategy> NewRechargeAtParStrategy();

}  // namespace tellam::service::pointrule
