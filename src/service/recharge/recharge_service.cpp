#include "service/recharge/recharge_service.h"

namespace tellam::service {

std::shared_ptr<RechargeService> NewRechargeService(RechargeService::Deps deps, const base::Clock& clock) {
    return std::make_shared<RechargeService>(std::move(deps), clock);
}

}  // namespace tellam::service
