#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "controller/file_prompt.h"
#include "controller/guard.h"
#include "controller/report/commission_stats_records.h"
#include "controller/window/window_opener.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "repository/store/store_repository.h"
#include "service/report/commission_stats_service.h"

namespace tellam::controller {

// What "CommissionStats" works with. The store profile, the file dialogs and
// the clock's export time serve the workbook and the picture export.
struct CommissionStatsDeps {
    std::shared_ptr<service::CommissionStatsService> stats;
    std::shared_ptr<repository::StoreRepository> stores;
    std::shared_ptr<const Guard> guard;
    std::shared_ptr<WindowOpener> windows;
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<const infra::validator::Validator> validator;
    const base::Clock* clock = nullptr;  // the program's clock; required, must outlive the controller
};

// The route of one employee's commission window: "/employee-commission/7",
// with "?startDate=…&endDate=…" (both, as sent) when either date is given.
std::string EmployeeCommissionRoute(uint64_t employeeID, const std::string& startDate, const std::string& endDate);

// The bound service "CommissionStats": the commission summary of a range,
// the trades still waiting for a commission, one employee's detail and its
// window, and the exports. Managers only, as the account is stored now: the
// screen shows every employee's pay. Every method checks that first, then
// its request, then runs with the clock's local now. No events.
class CommissionStatsController {
public:
    explicit CommissionStatsController(CommissionStatsDeps deps);

    [[nodiscard]] Result<service::CommissionStatsSummary> Summary(service::CommissionStatsRequest req) const;
    [[nodiscard]] Result<service::CommissionPendingPage> PendingPage(service::CommissionPendingPageRequest req) const;
    [[nodiscard]] Result<service::CommissionEmployeeDetail> EmployeeDetail(
        service::CommissionEmployeeDetailRequest req) const;
    [[nodiscard]] Result<service::CommissionEmployeeDetail> EmployeeDetailAll(
        CommissionEmployeeDetailAllRequest req) const;
    // Loads a one-row detail first, so that a bad range or an unknown
    // employee opens nothing.
    [[nodiscard]] Status OpenEmployeeWindow(CommissionEmployeeWindowRequest req) const;

    // The export methods live in a file of their own. Each asks for the
    // target in a save dialog; a cancelled dialog writes nothing.
    // The picture the page drew, saved as a PNG file (mode 0644).
    [[nodiscard]] Result<CommissionEmployeeImageExportResponse> ExportEmployeeDetailImage(
        CommissionEmployeeImageExportRequest req) const;
    // The summary of the range as a workbook.
    [[nodiscard]] Result<CommissionExcelExportResponse> ExportExcel(CommissionExcelExportRequest req) const;

private:
    [[nodiscard]] Status RequireAccess() const;
    model::TimePoint Now() const;

    CommissionStatsDeps deps_;
};

std::shared_ptr<CommissionStatsController> NewCommissionStats(CommissionStatsDeps deps);

platform::shell::BoundService BindCommissionStats(std::shared_ptr<CommissionStatsController> c);

}  // namespace tellam::controller
