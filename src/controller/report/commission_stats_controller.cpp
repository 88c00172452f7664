#include "controller/report/commission_stats_controller.h"

#include <fmt/format.h>

#include "base/assert.h"
#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr WindowSize kEmployeeCommissionSize{900, 720, 720, 600};

CommissionEmployeeRowResponse EmployeeRow(const service::CommissionEmployeeStat& e) {
    return {e.EmployeeID,         e.EmployeeName,       e.LevelName,          e.Status,
            e.Deleted,            e.HasData,            e.NetCommission,      e.PositiveCommission,
            e.ReversalCommission, e.AllocatedPerformance, e.TradeCount,       e.SetTradeCount,
            e.ReversalCount,      e.LastTradeAt};
}

CommissionEmployeeDetailResponse DetailResponse(const service::CommissionEmployeeDetail& d) {
    CommissionEmployeeDetailResponse r;
    r.StartDate = d.StartDate;
    r.EndDate = d.EndDate;
    r.Employee = EmployeeRow(d.Employee);
    r.Total = d.Total;
    r.List.reserve(d.List.size());
    for (const auto& t : d.List) {
        r.List.push_back({t.TradeID, t.CreatedAt, t.Type.str(), t.MemberID, t.MemberName, t.MemberDeleted,
                          t.PerformanceAmount, t.PerformanceMode.str(), t.CommissionMode.str(), t.ShareBp,
                          t.AllocatedPerformance, t.CommissionAmount});
    }
    return r;
}

service::CommissionEmployeeDetailQuery DetailQuery(uint64_t employeeID, const std::string& startDate,
                                                   const std::string& endDate, int64_t page, int64_t pageSize) {
    service::CommissionEmployeeDetailQuery q;
    q.StartDate = startDate;
    q.EndDate = endDate;
    q.EmployeeID = employeeID;
    q.Page = page;
    q.PageSize = pageSize;
    return q;
}

}  // namespace

std::string EmployeeCommissionRoute(uint64_t employeeID, const std::string& startDate, const std::string& endDate) {
    std::string route = fmt::format("/employee-commission/{}", employeeID);
    // The dates are the validated YYYY-MM-DD texts (or empty), so they need
    // no escaping in the query.
    if (!startDate.empty() || !endDate.empty()) route += "?startDate=" + startDate + "&endDate=" + endDate;
    return route;
}

CommissionStatsController::CommissionStatsController(CommissionStatsDeps deps) : deps_(std::move(deps)) {}

Status CommissionStatsController::RequireAccess() const {
    TL_TRY(deps_.guard->RequireManager());
    return Ok();
}

model::TimePoint CommissionStatsController::Now() const {
    TL_ASSERT(deps_.clock != nullptr);
    return deps_.clock->Now();
}

Result<CommissionStatsSummaryResponse> CommissionStatsController::Summary(CommissionStatsRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    auto s = TL_TRY(deps_.stats->Summary({req.StartDate, req.EndDate, req.IncludeAllEmployees}, Now()));
    CommissionStatsSummaryResponse r;
    r.StartDate = s.StartDate;
    r.EndDate = s.EndDate;
    r.NetCommission = s.NetCommission;
    r.PositiveCommission = s.PositiveCommission;
    r.ReversalCommission = s.ReversalCommission;
    r.PerformanceAmount = s.PerformanceAmount;
    r.RatioCount = s.RatioCount;
    r.FixedCount = s.FixedCount;
    r.EmployeeCount = s.EmployeeCount;
    r.ActiveEmployeeCount = s.ActiveEmployeeCount;
    for (const auto& c : s.Coverage) {
        r.Coverage.push_back(
            {c.Status, c.TradeCount, c.ActualAmount, c.PerformanceAmount, c.CommissionAmount, c.AttributedCount});
    }
    for (const auto& c : s.Composition) {
        r.Composition.push_back({c.Type.str(), c.TradeCount, c.PerformanceAmount, c.CommissionAmount});
    }
    r.Reversal = {s.Reversal.TradeCount, s.Reversal.WithCommission, s.Reversal.CommissionAmount,
                  s.Reversal.PerformanceAmount};
    r.Employees.reserve(s.Employees.size());
    for (const auto& e : s.Employees) r.Employees.push_back(EmployeeRow(e));
    return r;
}

Result<CommissionPendingPageResponse> CommissionStatsController::PendingPage(CommissionPendingPageRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    auto page = TL_TRY(
        deps_.stats->PendingPage({req.StartDate, req.EndDate, req.Page, req.PageSize, req.OnlyAttributed}, Now()));
    CommissionPendingPageResponse r;
    r.Total = page.Total;
    r.List.reserve(page.List.size());
    for (const auto& t : page.List) {
        CommissionPendingTradeResponse row{t.TradeID,       t.CreatedAt, t.Type.str(),    t.MemberID, t.MemberName,
                                           t.MemberDeleted, t.BillID,    t.ActualAmount, {}};
        for (const auto& e : t.Employees) row.Employees.push_back({e.EmployeeID, e.EmployeeName});
        r.List.push_back(std::move(row));
    }
    return r;
}

Result<CommissionEmployeeDetailResponse> CommissionStatsController::EmployeeDetail(
    CommissionEmployeeDetailRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    auto d = TL_TRY(deps_.stats->EmployeeDetail(
        DetailQuery(req.EmployeeID, req.StartDate, req.EndDate, req.Page, req.PageSize), Now()));
    return DetailResponse(d);
}

Result<CommissionEmployeeDetailResponse> CommissionStatsController::EmployeeDetailAll(
    CommissionEmployeeDetailAllRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    auto d = TL_TRY(deps_.stats->EmployeeDetailAll(DetailQuery(req.EmployeeID, req.StartDate, req.EndDate, 1, 500),
                                                   Now()));
    return DetailResponse(d);
}

Status CommissionStatsController::OpenEmployeeWindow(CommissionEmployeeWindowRequest req) const {
    TL_CHECK(RequireAccess());
    TL_CHECK(deps_.validator->Validate(req));
    auto d = TL_TRY(
        deps_.stats->EmployeeDetail(DetailQuery(req.EmployeeID, req.StartDate, req.EndDate, 1, 1), Now()));
    if (!deps_.windows || !deps_.windows->AppExists()) return Fail(ErrAppNotReady);
    const std::string id = std::to_string(req.EmployeeID);
    // A window the pool could not make is no failure of the call: the pool
    // logs it.
    (void)deps_.windows->Acquire(PopupRequest("employee-commission-" + id,
                                              EmployeeCommissionRoute(req.EmployeeID, req.StartDate, req.EndDate),
                                              "员工提成明细 · #" + id + " " + d.Employee.EmployeeName,
                                              kEmployeeCommissionSize, "employee-commission"));
    return Ok();
}

std::shared_ptr<CommissionStatsController> NewCommissionStats(CommissionStatsDeps deps) {
    return std::make_shared<CommissionStatsController>(std::move(deps));
}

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
