/*
 * Builds the report objects on demand, from repositories through services up to the controllers
 * that the providers offer under a bound name. Each accessor asks its own Lazy slot and passes it
 * a trace name and a builder; the builder first calls the accessors of what it depends on, so one
 * request for a controller pulls in the whole chain beneath it. Repositories other than the
 * commission one, the guard, the validator and the windows come from other areas through the
 * container. A dependency that fails is handed up as a failed Result, so no object is made with a
 * part missing.
 */
#include "app/wire_reports.h"

#include "app/wire_admin.h"
#include "app/wire_bills.h"
#include "app/wire_core.h"
#include "app/wire_host.h"
#include "app/wire_members.h"
#include "app/wire_staff.h"
#include "app/wire_stored_value.h"
#include "app/wire_window.h"
#include "controller/report/commission_stats_controller.h"
#include "controller/report/report_controllers.h"
#include "controller/shell_link.h"
#include "service/report/balance_stats_service.h"
#include "service/report/business_summary_service.h"
#include "service/report/cash_stats_service.h"
#include "service/report/commission_stats_service.h"
#include "service/report/dashboard_service.h"

namespace tellam::app {

// The builder's return type is spelled out because the lambda has two ways to end: a finished
// service, or the error TL_TRY passes on from a repository. The pattern repeats in the accessors
// below.
Result<std::shared_ptr<service::DashboardService>> ReportsArea::DashboardService() {
    return dashboard_.Get(c_.TraceLog(), "NewDashboardService",
                          [this]() -> Result<std::shared_ptr<service::DashboardService>> {
                              auto trades = TL_TRY(c_.Area<BillsArea>().TradeRepository());
                              // The bill repository belongs to MembersArea, although the trade
                              // repository one line above belongs to BillsArea; asking the wrong
                              // area does not give the other one.
                              auto bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
                              auto members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
                              return service::NewDashboardService(trades, bills, members);
                          });
}

Result<std::shared_ptr<service::CashStatsService>> ReportsArea::CashStatsService() {
    return cashStats_.Get(c_.TraceLog(), "NewCashStatsService",
                          [this]() -> Result<std::shared_ptr<service::CashStatsService>> {
                              // With a single dependency TL_TRY can sit inside the call; builders
                              // with several take them one per statement, which fixes the order
                              // they are built in.
                              return service::NewCashStatsService(TL_TRY(c_.Area<BillsArea>().TradeRepository()));
                          });
}

Result<std::shared_ptr<service::BalanceStatsService>> ReportsArea::BalanceStatsService() {
    // The slot is separate from the controller's slot below, so the service can be had without
    // building the guard or the validator.
    return balanceStats_.Get(c_.TraceLog(), "NewBalanceStatsService",
                             [this]() -> Result<std::shared_ptr<service::BalanceStatsService>> {
                                 auto trades = TL_TRY(c_.Area<BillsArea>().TradeRepository());
                                 auto members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
                                 return service::NewBalanceStatsService(trades, members);
                             });
}

// Draws on three other areas and has the widest reach of the reports: bills and members, recharges
// and withdrawals, and trades. This area puts no controller or provider on top of it, so callers
// take the service itself.
Result<std::shared_ptr<service::BusinessSummaryService>> ReportsArea::BusinessSummaryService() {
    return businessSummary_.Get(
        c_.TraceLog(), "NewBusinessSummaryService", [this]() -> Result<std::shared_ptr<service::BusinessSummaryService>> {
            auto bills = TL_TRY(c_.Area<MembersArea>().BillRepository());
            // Both stored-value repositories are the ones the recharge and withdrawal services are
            // built on, so the summary reads through the same code that those screens use.
            auto recharges = TL_TRY(c_.Area<StoredValueArea>().RechargeRepository());
            auto withdrawals = TL_TRY(c_.Area<StoredValueArea>().WithdrawalRepository());
            auto trades = TL_TRY(c_.Area<BillsArea>().TradeRepository());
            auto members = TL_TRY(c_.Area<MembersArea>().MemberRepository());
            return service::NewBusinessSummaryService(bills, recharges, withdrawals, trades, members);
        });
}

Result<std::shared_ptr<controller::DashboardController>> ReportsArea::DashboardController() {
    return dashboardController_.Get(c_.TraceLog(), "Dashboard",
                                    [this]() -> Result<std::shared_ptr<controller::DashboardController>> {
                                        // The service comes before the guard, so when a repository
                                        // fails, that error is the one reported and the guard is
                                        // not asked for.
                                        auto dashboard = TL_TRY(DashboardService());
                                        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                        // The dashboard takes no validator, unlike the three
                                        // statistics controllers in this area, so a failing
                                        // validator does not keep it from being built.
                                        return controller::NewDashboard(dashboard, guard, c_.Clock());
                                    });
}

Result<std::shared_ptr<controller::CashStatsController>> ReportsArea::CashStatsController() {
    return cashStatsController_.Get(c_.TraceLog(), "CashStats",
                                    [this]() -> Result<std::shared_ptr<controller::CashStatsController>> {
                                        // Example of the path: CashStatsController asks
                                        // CashStatsService, which asks BillsArea for the trade
                                        // repository; only when that has succeeded do the guard
                                        // and then the validator follow.
                                        auto stats = TL_TRY(CashStatsService());
                                        auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                        auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                        return controller::NewCashStats(stats, guard, validator, c_.Clock());
                                    });
}

Result<std::shared_ptr<controller::BalanceStatsController>> ReportsArea::BalanceStatsController() {
    return balanceStatsController_.Get(c_.TraceLog(), "BalanceStats",
                                       [this]() -> Result<std::shared_ptr<controller::BalanceStatsController>> {
                                           auto stats = TL_TRY(BalanceStatsService());
                                           auto guard = TL_TRY(c_.Area<AdminArea>().Guard());
                                           auto validator = TL_TRY(c_.Area<CoreArea>().Validator());
                                           return controller::NewBalanceStats(stats, guard, validator, c_.Clock());
                                       });
}

// The one repository this area makes itself. It depends on nothing but the database and, unlike
// the staff and stored-value repositories, is given no clock.
Result<std::shared_ptr<repository::CommissionStatsRepository>> ReportsArea::CommissionStatsRepository() {
    return commissionStatsRepo_.Get(c_.TraceLog(), "CommissionStatsRepository",
                                    [this]() -> Result<std::shared_ptr<repository::CommissionStatsRepository>> {
                                        return repository::NewCommissionStatsRepository(
                                            TL_TRY(c_.Area<CoreArea>().Database()));
                                    });
}

Result<std::shared_ptr<service::CommissionStatsService>> ReportsArea::CommissionStatsService() {
    return commissionStats_.Get(c_.TraceLog(), "NewCommissionStatsService",
                                [this]() -> Result<std::shared_ptr<service::CommissionStatsService>> {
                                    auto commissions = TL_TRY(CommissionStatsRepository());
                                    // Employees come from StaffArea's repository, so the
                                    // commission figures and the staff screens share one source of
                                    // employee data.
                                    auto employees = TL_TRY(c_.Area<StaffArea>().EmployeeRepository());
                                    return service::NewCommissionStatsService(commissions, employees);
                                });
}

Result<std::shared_ptr<controller::CommissionStatsController>> ReportsArea::CommissionStatsController() {
    return commissionStatsController_.Get(
        c_.TraceLog(), "CommissionStats", [this]() -> Result<std::shared_ptr<controller::CommissionStatsController>> {
            // Seven parts are too many to pass safely by position, so they are set by name. A part
            // added to the struct must also be set here.
            controller::CommissionStatsDeps d;
            d.stats = TL_TRY(CommissionStatsService());
            d.stores = TL_TRY(c_.Area<AdminArea>().StoreRepository());
            d.guard = TL_TRY(c_.Area<AdminArea>().Guard());
            d.windows = TL_TRY(c_.Area<WindowArea>().Windows());
            // The dialogs are taken without TL_TRY, so this step has no error path of its own,
            // unlike its neighbours.
            d.dialogs = c_.Area<HostArea>().Dialogs();
            d.validator = TL_TRY(c_.Area<CoreArea>().Validator());
            // Only the address is stored, with no ownership, so the container's clock has to
            // outlive the controller.
            d.clock = &c_.Clock();
            return controller::NewCommissionStats(std::move(d));
        });
}

// The lambda leaves the building of the controller to the provider instead of doing it here. It
// holds the bare this pointer, so the area must stay in place for as long as the provider may call
// it. The same goes for the other three providers.
controller::ServiceProvider ReportsArea::DashboardProvider() {
    return controller::ProvideService<controller::DashboardController>(
        "Dashboard", [this] { return DashboardController(); }, controller::BindDashboard);
}

controller::ServiceProvider ReportsArea::CashStatsProvider() {
    return controller::ProvideService<controller::CashStatsController>(
        "CashStats", [this] { return CashStatsController(); }, controller::BindCashStats);
}

controller::ServiceProvider ReportsArea::BalanceStatsProvider() {
    return controller::ProvideService<controller::BalanceStatsController>(
        "BalanceStats", [this] { return BalanceStatsController(); }, controller::BindBalanceStats);
}

// The bound name is the same text as the controller's trace name, here and in the other providers,
// which lets a trace entry be matched to its service.
controller::ServiceProvider ReportsArea::CommissionStatsProvider() {
    return controller::ProvideService<controller::CommissionStatsController>(
        "CommissionStats", [this] { return CommissionStatsController(); }, controller::BindCommissionStats);
}

}  // namespace tellam::app
