/*
 * Puts the access and input checks in front of the report services. A call passes the guard first,
 * then the validator if it carries a request, and only then reaches the service, together with the
 * clock's current time; a refusal at either check ends the call with that error. The New functions
 * assemble the controllers from shared parts, and the Bind functions attach their methods to a
 * bound service by name.
 */
#include "controller/report/report_controllers.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<service::DashboardSummaryResponse> DashboardController::Summary() const {
    TL_TRY(guard_->RequireLogin());
    // The time is read once and handed down, so a test can fix "today" by setting a fake clock.
    return dashboard_->Summary(clock_.Now());
}

Result<service::CashStatsSummaryResponse> CashStatsController::Summary(service::CashStatsRequest req) const {
    // The role check comes before validation, so a cashier gets the manager-only error whatever
    // the request holds.
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return stats_->Summary(req, clock_.Now());
}

Result<service::CashStatsMemberPageResponse> CashStatsController::MemberPage(
    service::CashStatsMemberPageRequest req) const {
    TL_TRY(guard_->RequireManager());
    // Paging limits are enforced here, before the service is called: the test sends 101 as the
    // fourth value and gets a validation error.
    TL_CHECK(validator_->Validate(req));
    return stats_->MemberPage(req, clock_.Now());
}

Result<service::BalanceStatsSummaryResponse> BalanceStatsController::Summary(service::BalanceStatsRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return stats_->Summary(req, clock_.Now());
}

Result<service::BalanceStatsMemberPageResponse> BalanceStatsController::MemberPage(
    service::BalanceStatsMemberPageRequest req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return stats_->MemberPage(req, clock_.Now());
}

std::shared_ptr<DashboardController> NewDashboard(std::shared_ptr<service::DashboardService> dashboard,
                                                  std::shared_ptr<const Guard> guard, const base::Clock& clock) {
    // The pointers are moved on, but the clock is passed by reference and stays the caller's.
    return std::make_shared<DashboardController>(std::move(dashboard), std::move(guard), clock);
}

std::shared_ptr<CashStatsController> NewCashStats(std::shared_ptr<service::CashStatsService> stats,
                                                  std::shared_ptr<const Guard> guard,
                                                  std::shared_ptr<const infra::validator::Validator> validator,
                                                  const base::Clock& clock) {
    return std::make_shared<CashStatsController>(std::move(stats), std::move(guard), std::move(validator), clock);
}

std::shared_ptr<BalanceStatsController> NewBalanceStats(std::shared_ptr<service::BalanceStatsService> stats,
                                                        std::shared_ptr<const Guard> guard,
                                                        std::shared_ptr<const infra::validator::Validator> validator,
                                                        const base::Clock& clock) {
    return std::make_shared<BalanceStatsController>(std::move(stats), std::move(guard), std::move(validator), clock);
}

platform::shell::BoundService BindDashboard(std::shared_ptr<DashboardController> c) {
    platform::shell::BoundService s("Dashboard");
    // The string is the bound name and is independent of the C++ name; renaming the method does
    // not change it.
    BindMethod(s, "Summary", c, &DashboardController::Summary);
    return s;
}

platform::shell::BoundService BindCashStats(std::shared_ptr<CashStatsController> c) {
    platform::shell::BoundService s("CashStats");
    // The pointer is passed without a move because the next line needs it again.
    BindMethod(s, "Summary", c, &CashStatsController::Summary);
    BindMethod(s, "MemberPage", c, &CashStatsController::MemberPage);
    return s;
}

platform::shell::BoundService BindBalanceStats(std::shared_ptr<BalanceStatsController> c) {
    platform::shell::BoundService s("BalanceStats");
    BindMethod(s, "Summary", c, &BalanceStatsController::Summary);
    BindMethod(s, "MemberPage", c, &BalanceStatsController::MemberPage);
    return s;
}

}  // namespace tellam::controller
