/*
 * Works out the points of a recharge, returning no award at all where the result would be 0
 * points.
 */
#include "service/pointrule/recharge_at_par_strategy.h"

namespace tellam::service::pointrule {

std::optional<Award> RechargeAtParStrategy::Calculate(const Context& ctx) const {
    if (ctx.RechargeAmt <= 0) return std::nullopt;
    // Integer division drops the remainder: 12345 gives 123 points, and 99 gives 0, which the next
    // check turns away.
    const int64_t points = ctx.RechargeAmt / 100;
    if (points <= 0) return std::nullopt;
    return Award{Event(), Rule(), points, ctx.RechargeAmt};
}

std::shared_ptr<const Strategy> NewRechargeAtParStrategy() { return std::make_shared<const RechargeAtParStrategy>(); }

}  // namespace tellam::service::pointrule
