#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/events.h"
#include "controller/guard.h"
#include "controller/recharge/recharge_pack_records.h"
#include "infra/validator/validator.h"
#include "model/recharge_pack.h"
#include "platform/shell/bound_service.h"
#include "service/recharge/recharge_pack_service.h"
#include "service/recharge/recharge_records.h"

namespace tellam::controller {

struct RechargePackDeps {
    std::shared_ptr<service::RechargePackService> packs;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<const infra::validator::Validator> validator;
    std::shared_ptr<Events> events;
};

// The bound service "RechargePack": the packs screen and the recharge
// window's pack list. Any logged-in account reads the packs (a cashier
// recharges with them); only a manager changes them, as only a manager
// reaches the packs screen.
class RechargePackController {
public:
    explicit RechargePackController(RechargePackDeps deps) : d_(std::move(deps)) {}

    [[nodiscard]] Result<service::RechargePackListResponse> List(service::RechargePackListQuery req) const;
    [[nodiscard]] Result<model::RechargePack> Get(uint64_t id) const;
    [[nodiscard]] Status Create(service::RechargePackInput req) const;
    [[nodiscard]] Status Update(RechargePackUpdateRequest req) const;
    [[nodiscard]] Status Reorder(const RechargePackReorderRequest& req) const;
    [[nodiscard]] Status SetEnabled(const RechargePackSetEnabledRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    void Changed() const;

    RechargePackDeps d_;
};

std::shared_ptr<RechargePackController> NewRechargePack(RechargePackDeps deps);

// The bound service "RechargePack": every method above by its own name.
platform::shell::BoundService BindRechargePack(std::shared_ptr<RechargePackController> c);

}  // namespace tellam::controller
