#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class RechargeController;
class RechargePackController;
class WithdrawalController;
}
namespace tellam::repository {
class RechargePackRepository;
class RechargeRepository;
class WithdrawalRepository;
}
namespace tellam::service {
class RechargePackService;
class RechargeService;
class WithdrawalService;
}

namespace tellam::app {

// Stored value: recharge packs, recharges with their cancel, withdrawals.
class StoredValueArea final : public AreaBase {
public:
    explicit StoredValueArea(Container& c) : c_(c) {}

    // --- recharge packs ---
    [[nodiscard]] Result<std::shared_ptr<repository::RechargePackRepository>> RechargePackRepository();
    [[nodiscard]] Result<std::shared_ptr<service::RechargePackService>> RechargePackService();
    [[nodiscard]] Result<std::shared_ptr<controller::RechargePackController>> RechargePackController();
    // Bound service "RechargePack".
    controller::ServiceProvider RechargePackProvider();
    // Start-up call "RechargePackService.BackfillPinyin": a failure is logged
    // and does not stop the start.
    [[nodiscard]] Status BackfillRechargePackPinyin();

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
    [[nodiscard]] Result<std::shared_ptr<repository::WithdrawalRepository>> WithdrawalRepository();
    [[nodiscard]] Result<std::shared_ptr<service::WithdrawalService>> WithdrawalService();
    [[nodiscard]] Result<std::shared_ptr<controller::WithdrawalController>> WithdrawalController();
    // Bound service "Withdrawal".
    controller::ServiceProvider WithdrawalProvider();

private:
    Container& c_;

    // --- recharge packs ---
    Lazy<repository::RechargePackRepository> packRepo_;
    Lazy<service::RechargePackService> packs_;
    Lazy<controller::RechargePackController> packController_;

    // --- recharges ---
    Lazy<repository::RechargeRepository> rechargeRepo_;
    Lazy<service::RechargeService> recharges_;
    Lazy<controller::RechargeController> rechargeController_;

    // --- withdrawals ---
    Lazy<repository::WithdrawalRepository> withdrawalRepo_;
    Lazy<service::WithdrawalService> withdrawals_;
    Lazy<controller::WithdrawalController> withdrawalController_;
};

}  // namespace tellam::app
