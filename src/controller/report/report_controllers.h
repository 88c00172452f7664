/*
 * Declares the controllers that stand between the bound services and the report services, with the
 * functions that make and bind them. A New function builds a controller from its parts, and the
 * matching Bind function turns that controller into a bound service. The methods are const and the
 * members are set only by the constructors, so a controller keeps no state between calls beyond
 * what its parts hold.
 */
#pragma once

#include <memory>

#include "base/clock.h"
#include "base/error.h"
#include "controller/guard.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/report/balance_stats_service.h"
#include "service/report/cash_stats_service.h"
#include "service/report/dashboard_service.h"

namespace tellam::controller {

// The bound service "Dashboard": the home page, open to every login. Its
// "now" is the program's clock.
class DashboardController {
public:
    // The pointers are taken by value and moved into place, so a caller may either share its copy
    // or give it up.
    DashboardController(std::shared_ptr<service::DashboardService> dashboard, std::shared_ptr<const Guard> guard,
                        const base::Clock& clock)
        : dashboard_(std::move(dashboard)), guard_(std::move(guard)), clock_(clock) {}

    // There is no request to validate, hence no validator in this class. The result holds the
    // summary or an error, and nodiscard makes the compiler warn if it is dropped.
    [[nodiscard]] Result<service::DashboardSummaryResponse> Summary() const;

private:
    std::shared_ptr<service::DashboardService> dashboard_;
    std::shared_ptr<const Guard> guard_;
    // Not owned, so the clock must outlive the controller. A reference member also rules out
    // assigning one controller to another.
    const base::Clock& clock_;
};

// The bound service "CashStats". Every method needs a manager, not only a
// login: the screen shows every day's takings of the whole shop by channel,
// which the menu keeps from cashiers.
class CashStatsController {
public:
    CashStatsController(std::shared_ptr<service::CashStatsService> stats, std::shared_ptr<const Guard> guard,
                        std::shared_ptr<const infra::validator::Validator> validator, const base::Clock& clock)
        : stats_(std::move(stats)), guard_(std::move(guard)), validator_(std::move(validator)), clock_(clock) {}

    // The first and last day both count: asking for 2026-03-10 to 2026-03-10 gives one day, not an
    // empty range.
    [[nodiscard]] Result<service::CashStatsSummaryResponse> Summary(service::CashStatsRequest req) const;
    // A page past the end is no error. With three members, page 9 answers a total of 3 and an
    // empty list.
    [[nodiscard]] Result<service::CashStatsMemberPageResponse> MemberPage(service::CashStatsMemberPageRequest req) const;

private:
    std::shared_ptr<service::CashStatsService> stats_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    const base::Clock& clock_;
};

// The bound service "BalanceStats": a manager only, like "CashStats", since
// it shows every member's balance and the shop's total.
class BalanceStatsController {
public:
    BalanceStatsController(std::shared_ptr<service::BalanceStatsService> stats, std::shared_ptr<const Guard> guard,
                           std::shared_ptr<const infra::validator::Validator> validator, const base::Clock& clock)
        : stats_(std::move(stats)), guard_(std::move(guard)), validator_(std::move(validator)), clock_(clock) {}

    // The answer also says whether its figures agree. Deleting a member who holds a balance turns
    // that flag off, since the trades stay but the balance is gone.
    [[nodiscard]] Result<service::BalanceStatsSummaryResponse> Summary(service::BalanceStatsRequest req) const;
    // Lists members whose balance moved within the range, including deleted ones, which are marked
    // as such.
    [[nodiscard]] Result<service::BalanceStatsMemberPageResponse> MemberPage(service::BalanceStatsMemberPageRequest req) const;

private:
    std::shared_ptr<service::BalanceStatsService> stats_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
    const base::Clock& clock_;
};

// Pass a clock that lives longer than the controller, not a temporary, which a const reference
// would accept too.
std::shared_ptr<DashboardController> NewDashboard(std::shared_ptr<service::DashboardService> dashboard,
                                                  std::shared_ptr<const Guard> guard, const base::Clock& clock);
std::shared_ptr<CashStatsController> NewCashStats(std::shared_ptr<service::CashStatsService> stats,
                                                  std::shared_ptr<const Guard> guard,
                                                  std::shared_ptr<const infra::validator::Validator> validator,
                                                  const base::Clock& clock);
std::shared_ptr<BalanceStatsController> NewBalanceStats(std::shared_ptr<service::BalanceStatsService> stats,
                                                        std::shared_ptr<const Guard> guard,
                                                        std::shared_ptr<const infra::validator::Validator> validator,
                                                        const base::Clock& clock);

platform::shell::BoundService BindDashboard(std::shared_ptr<DashboardController> c);
platform::shell::BoundService BindCashStats(std::shared_ptr<CashStatsController> c);
platform::shell::BoundService BindBalanceStats(std::shared_ptr<BalanceStatsController> c);

}  // namespace tellam::controller
