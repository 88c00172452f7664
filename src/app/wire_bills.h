#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
class BillController;
class GiftController;
class TradeController;
enum class Present : bool;
}
namespace tellam::repository {
class GiftGrantRepository;
class TimedServiceSource;
class TradeCommissionRepository;
class TradeRepository;
}
namespace tellam::service {
class BillService;
class GiftGrantService;
class TradeCommissionService;
class TradeService;
}

namespace tellam::app {

// Bills, trades and gift grants: the pricing of carts, held orders, the
// trade ledger's reads, the gift grant ledger and the bound services "Bill",
// "Trade" and "Gift".
class BillsArea final : public AreaBase {
public:
    explicit BillsArea(Container& c) : c_(c) {}

    // The timed services the checkout settles (the timed-services area's).
    [[nodiscard]] Result<std::shared_ptr<repository::TimedServiceSource>> TimedServices();
    [[nodiscard]] Result<std::shared_ptr<repository::GiftGrantRepository>> GiftGrantRepository();
    [[nodiscard]] Result<std::shared_ptr<service::GiftGrantService>> GiftGrantService();
    [[nodiscard]] Result<std::shared_ptr<service::BillService>> BillService();
    [[nodiscard]] Result<std::shared_ptr<controller::GiftController>> GiftController();
    [[nodiscard]] Result<std::shared_ptr<controller::BillController>> BillController();
    [[nodiscard]] Result<std::shared_ptr<repository::TradeRepository>> TradeRepository();
    [[nodiscard]] Result<std::shared_ptr<service::TradeService>> TradeService();
    [[nodiscard]] Result<std::shared_ptr<repository::TradeCommissionRepository>> TradeCommissionRepository();
    [[nodiscard]] Result<std::shared_ptr<service::TradeCommissionService>> TradeCommissionService();
    [[nodiscard]] Result<std::shared_ptr<controller::TradeController>> TradeController();

    // The till for a member (0: none), as the member row menu opens it: not
    // forced to the front.
    [[nodiscard]] Status OpenPosWithMember(uint64_t memberID);
    // The till for a member, as the WeChat link and the AI connector open it.
    [[nodiscard]] Status OpenPos(uint64_t memberID, controller::Present present);
    // The "bill-row-menu" of the bill lists; nothing without the application.
    [[nodiscard]] Status RegisterBillRowContextMenu();

    // Bound service "Gift".
    controller::ServiceProvider GiftProvider();
    // Bound service "Bill".
    controller::ServiceProvider BillProvider();
    // Bound service "Trade".
    controller::ServiceProvider TradeProvider();

private:
    Container& c_;
    Lazy<repository::GiftGrantRepository> grantRepo_;
    Lazy<service::GiftGrantService> grants_;
    Lazy<service::BillService> bills_;
    Lazy<controller::GiftController> giftController_;
    Lazy<controller::BillController> billController_;
    Lazy<repository::TradeRepository> tradeRepo_;
    Lazy<service::TradeService> trades_;
    Lazy<repository::TradeCommissionRepository> commissionRepo_;
    Lazy<service::TradeCommissionService> commissions_;
    Lazy<controller::TradeController> tradeController_;
};

}  // namespace tellam::app
