#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"
#include "controller/recharge/recharge_controller.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "service/recharge/recharge_service.h"

namespace tellam::app {

// Stored value: recharge packs, recharges with their cancel, withdrawals.
class StoredValueArea final : public AreaBase {
public:
    explicit StoredValueArea(Container& c) : c_(c) {}

    // --- recharge packs ---
    [[nodiscard]] Result<std::shared_ptr<repository::RechargePackRepository>> RechargePackRepository();

    // --- recharges ---
    [[nodiscard]] Result<std::shared_ptr<repository::RechargeRepository>> RechargeRepository();
    [[nodiscard]] Result<std::shared_ptr<service::RechargeService>> RechargeService();
    [[nodiscard]] Result<std::shared_ptr<controller::RechargeController>> RechargeController();
    // Bound service "Recharge".
    controller::ServiceProvider RechargeProvider();
    // Start-up call "RegisterRechargeRowContextMenu": the recharge rows' menu,
    // once the application exists.
    [[nodiscard]] Status RegisterRechargeRowContextMenu();

    // --- withdrawals ---

private:
    Container& c_;

    // --- recharge packs ---
    Lazy<repository::RechargePackRepository> packRepo_;

    // --- recharges ---
    Lazy<repository::RechargeRepository> rechargeRepo_;
    Lazy<service::RechargeService> recharges_;
    Lazy<controller::RechargeController> rechargeController_;

    // --- withdrawals ---
};

}  // namespace tellam::app
