/*
 * Guards and forwards the calls of the commission screen: a call passes the manager check, then
 * the request's schema, and then the statistics service does the work with the time read from the
 * injected clock. Errors from any of these steps go back to the caller unchanged. Opening an
 * employee's window also goes through the service first and only then to the window pool. The
 * binding function at the end exposes these methods and the two exports under fixed text names.
 */
#include "controller/report/commission_stats_controller.h"

#include <fmt/format.h>

#include "base/assert.h"
#include "controller/binding.h"

namespace tellam::controller {

namespace {

// Width, height, minimum width and minimum height, in that order.
constexpr WindowSize kEmployeeCommissionSize{900, 720, 720, 600};

}  // namespace

std::string EmployeeCommissionRoute(uint64_t employeeID, const std::string& startDate, const std::string& endDate) {
    // A single given date still writes both keys: employee 7 with only a start gives
    // "/employee-commission/7?startDate=2026-01-01&endDate=".
    std::string route = fmt::format("/employee-commission/{}", employeeID);
    // The dates are the validated YYYY-MM-DD texts (or empty), so they need
    // no escaping in the query.
    if (!startDate.empty() || !endDate.empty()) route += "?startDate=" + startDate + "&endDate=" + endDate;
    return route;
}

CommissionStatsController::CommissionStatsController(CommissionStatsDeps deps) : deps_(std::move(deps)) {}

// Drops the account that the guard returns. A method that needs the account, as the workbook
// export does for the exporter's name, asks the guard directly.
Status CommissionStatsController::RequireAccess() const {
    TL_TRY(deps_.guard->RequireManager());
    return Ok();
}

model::TimePoint CommissionStatsController::Now() const {
    // The pointer is null by default and not owned here, so it is asserted before it is
    // dereferenced.
    TL_ASSERT(deps_.clock != nullptr);
    return deps_.clock->Now();
}

Result<service::CommissionStatsSummary> CommissionStatsController::Summary(service::CommissionStatsRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    return deps_.stats->Summary(req, Now());
}

Result<service::CommissionPendingPage> CommissionStatsController::PendingPage(
    service::CommissionPendingPageRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    return deps_.stats->PendingPage(req, Now());
}

Result<service::CommissionEmployeeDetail> CommissionStatsController::EmployeeDetail(
    service::CommissionEmployeeDetailRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    return deps_.stats->EmployeeDetail(req, Now());
}

Result<service::CommissionEmployeeDetail> CommissionStatsController::EmployeeDetailAll(
    CommissionEmployeeDetailAllRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    return deps_.stats->EmployeeDetailAll(req, Now());
}

Status CommissionStatsController::OpenEmployeeWindow(CommissionEmployeeWindowRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    // Page 1 with one row is enough, as only the employee's name is used, for the title. This runs
    // before the application check, so an unknown employee is reported as such even when no window
    // could open yet.
    auto d = TL_TRY(deps_.stats->EmployeeDetail({req, 1, 1}, Now()));
    if (!deps_.windows || !deps_.windows->AppExists()) return Fail(ErrAppNotReady);
    // The id makes the window's kind differ per employee, for example "employee-commission-7",
    // while the size key passed last has no id and is shared by these windows.
    const std::string id = std::to_string(req.EmployeeID);
    // A window the pool could not make is no failure of the call: the pool
    // logs it.
    deps_.windows->Acquire(PopupRequest("employee-commission-" + id,
                                        EmployeeCommissionRoute(req.EmployeeID, req.StartDate, req.EndDate),
                                        "员工提成明细 · #" + id + " " + d.Employee.EmployeeName,
                                        kEmployeeCommissionSize, "employee-commission"));
    return Ok();
}

std::shared_ptr<CommissionStatsController> NewCommissionStats(CommissionStatsDeps deps) {
    return std::make_shared<CommissionStatsController>(std::move(deps));
}

// Names are bound as text, so renaming a C++ method does not rename what is bound, and a new
// method stays unreachable here until it gets a line.
platform::shell::BoundService BindCommissionStats(std::shared_ptr<CommissionStatsController> c) {
    platform::shell::BoundService s("CommissionStats");
    BindMethod(s, "Summary", c, &CommissionStatsController::Summary);
    BindMethod(s, "PendingPage", c, &CommissionStatsController::PendingPage);
    BindMethod(s, "EmployeeDetail", c, &CommissionStatsController::EmployeeDetail);
    BindMethod(s, "EmployeeDetailAll", c, &CommissionStatsController::EmployeeDetailAll);
    BindMethod(s, "OpenEmployeeWindow", c, &CommissionStatsController::OpenEmployeeWindow);
    BindMethod(s, "ExportEmployeeDetailImage", c, &CommissionStatsController::ExportEmployeeDetailImage);
    BindMethod(s, "ExportExcel", c, &CommissionStatsController::ExportExcel);
    return s;
}

}  // namespace tellam::controller
