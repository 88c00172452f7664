/*
 * Declares the area that owns one Lazy slot for each report service, controller and repository,
 * together with the providers that offer the controllers by name. Callers receive shared pointers
 * wrapped in a Result and have to deal with the error before using the object. The slots and the
 * container reference are the only state.
 */
#pragma once

#include <memory>

#include "app/container.h"
#include "app/lazy.h"
#include "base/error.h"
#include "controller/provide.h"

namespace tellam::controller {
// Forward declarations are enough here, since the types appear below only as template arguments;
// the .cpp file includes the real headers. This spares the includers of this header the report
// headers.
class BalanceStatsController;
class CashStatsController;
class CommissionStatsController;
class DashboardController;
}
namespace tellam::repository {
class CommissionStatsRepository;
}
namespace tellam::service {
class BalanceStatsService;
class BusinessSummaryService;
class CashStatsService;
class CommissionStatsService;
class DashboardService;
}

namespace tellam::app {

// Reports: the dashboard, the cash, balance and commission statistics and
// the business summary, all read from the ledger on every call.
class ReportsArea final : public AreaBase {
public:
    explicit ReportsArea(Container& c) : c_(c) {}

    // The method has the same name as the type it returns, so the type is written with its
    // namespace here and in the .cpp file.
    [[nodiscard]] Result<std::shared_ptr<service::DashboardService>> DashboardService();
    [[nodiscard]] Result<std::shared_ptr<service::CashStatsService>> CashStatsService();
    [[nodiscard]] Result<std::shared_ptr<service::BalanceStatsService>> BalanceStatsService();
    [[nodiscard]] Result<std::shared_ptr<service::BusinessSummaryService>> BusinessSummaryService();
    [[nodiscard]] Result<std::shared_ptr<controller::DashboardController>> DashboardController();
    [[nodiscard]] Result<std::shared_ptr<controller::CashStatsController>> CashStatsController();
    [[nodiscard]] Result<std::shared_ptr<controller::BalanceStatsController>> BalanceStatsController();
    [[nodiscard]] Result<std::shared_ptr<repository::CommissionStatsRepository>> CommissionStatsRepository();
    [[nodiscard]] Result<std::shared_ptr<service::CommissionStatsService>> CommissionStatsService();
    [[nodiscard]] Result<std::shared_ptr<controller::CommissionStatsController>> CommissionStatsController();

    // Bound services "Dashboard", "CashStats" and "BalanceStats".
    controller::ServiceProvider DashboardProvider();
    controller::ServiceProvider CashStatsProvider();
    controller::ServiceProvider BalanceStatsProvider();
    // Bound service "CommissionStats".
    controller::ServiceProvider CommissionStatsProvider();

private:
    // A reference, not an owner: the container must outlive the area.
    Container& c_;
    // Within each chain a dependency is declared before what uses it. Fields are destroyed in
    // reverse, so a controller's slot goes before its service's slot.
    Lazy<service::DashboardService> dashboard_;
    Lazy<service::CashStatsService> cashStats_;
    Lazy<service::BalanceStatsService> balanceStats_;
    Lazy<service::BusinessSummaryService> businessSummary_;
    Lazy<controller::DashboardController> dashboardController_;
    Lazy<controller::CashStatsController> cashStatsController_;
    Lazy<controller::BalanceStatsController> balanceStatsController_;
    Lazy<repository::CommissionStatsRepository> commissionStatsRepo_;
    Lazy<service::CommissionStatsService> commissionStats_;
    Lazy<controller::CommissionStatsController> commissionStatsController_;
};

}  // namespace tellam::app
