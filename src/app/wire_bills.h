#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/bill/bill_controller.h"
#include "controller/gift/gift_controller.h"
#include "controller/provide.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/staff/employee_repository.h"
#include "repository/timed/timed_service_source.h"
#include "service/bill/bill_service.h"
#include "service/gift/gift_grant_service.h"

namespace tellam::app {

// Bills and gift grants: the pricing of carts, held orders, the gift grant
// ledger and the bound services "Bill" and "Gift".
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

    // Bound service "Gift".
    controller::ServiceProvider GiftProvider();
    // Bound service "Bill".
    controller::ServiceProvider BillProvider();

private:
    Container& c_;
    Lazy<repository::GiftGrantRepository> grantRepo_;
    Lazy<service::GiftGrantService> grants_;
    Lazy<service::BillService> bills_;
    Lazy<controller::GiftController> giftController_;
    Lazy<controller::BillController> billController_;
};

}  // namespace tellam::app
