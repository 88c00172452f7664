/*
 * Answers the commission views for a range of days: the summary, the trades still pending, and one
 * employee's detail. The summary combines four aggregate queries with the list of active
 * employees, and refuses to answer when the total by employee differs from the total by status
 * less reversals. The pending page reads its trades first and then the employees attributed to
 * them. Both detail methods share one routine and differ only in the page they ask for.
 */
#include "service/report/commission_stats_service.h"

#include <algorithm>
#include <array>
#include <future>
#include <map>
#include <set>

#include "base/text.h"
#include "platform/sql/db.h"
#include "service/report/stats_range.h"
#include "service/staff/employee_service.h"

namespace tellam::service {

using model::TradeAction;

namespace {

using model::CommissionEntryStatus;

// "set" has to stay last, because MergeCoverage takes the positive totals from the last entry it
// writes.
constexpr std::array<std::string_view, 3> kCoverageStatuses{CommissionEntryStatus::kUnset,
                                                            CommissionEntryStatus::kNone, CommissionEntryStatus::kSet};
constexpr std::array<std::string_view, 4> kCompositionTypes{TradeAction::kConsume, TradeAction::kTimesCardConsume,
                                                            TradeAction::kRecharge, TradeAction::kTimesCardOpen};

int64_t PageOf(int64_t page) { return page <= 0 ? 1 : page; }
// A size of 0 gives 10 and one of 250 gives 100. EmployeeDetailAll does not pass through here and
// asks for more.
int64_t PageSizeOf(int64_t size) { return size <= 0 ? 10 : std::min<int64_t>(size, 100); }

CommissionEmployeeStat StatOf(const repository::CommissionEmployeeSum& s) {
    // The sum row itself fills the inherited figures. The name falls back to the snapshot when the
    // current one is empty, and the final true is HasData, since a row exists only where the query
    // found something.
    return {s, s.EmployeeID, s.Name.empty() ? s.SnapshotName : s.Name, s.LevelName, s.Status, s.Deleted != 0, true};
}

// The coverage groups merged by status, in the fixed order; "set" comes as
// one group per mode from the database.
void MergeCoverage(const std::vector<repository::CommissionCoverageRow>& rows, CommissionStatsSummary& s) {
    std::map<CommissionEntryStatus, CommissionStatusStat> byStatus;
    for (const auto& r : rows) {
        // The first row of a status creates its entry with zero counts; later rows, such as the
        // other mode of "set", add to it.
        auto& m = byStatus[r.Status];
        m.Status = r.Status;
        m.TradeCount += r.TradeCount;
        m.ActualAmount += r.ActualAmount;
        m.PerformanceAmount += r.PerformanceAmount;
        m.CommissionAmount += r.CommissionAmount;
        m.AttributedCount += r.AttributedCount;
        // Only "set" trades count towards a mode. With 3 fixed and 5 ratio trades, FixedCount is
        // 3, RatioCount is 5 and the merged "set" entry has 8.
        if (r.Status == CommissionEntryStatus::kSet && r.Mode == model::CommissionMode::kFixed) s.FixedCount += r.TradeCount;
        if (r.Status == CommissionEntryStatus::kSet && r.Mode == model::CommissionMode::kRatio) s.RatioCount += r.TradeCount;
    }
    for (auto status : kCoverageStatuses) {
        auto it = byStatus.find(CommissionEntryStatus(status));
        // A status without rows is still answered, with zeros, so the list has all three entries
        // in every case.
        s.Coverage.push_back(it != byStatus.end() ? it->second : CommissionStatusStat{CommissionEntryStatus(status)});
    }
    const CommissionStatusStat& set = s.Coverage.back();
    s.PositiveCommission = set.CommissionAmount;
    s.PerformanceAmount = set.PerformanceAmount;
}

std::vector<CommissionTypeStat> Composition(const std::vector<repository::CommissionTypeSum>& rows) {
    std::vector<CommissionTypeStat> out;
    for (auto type : kCompositionTypes) {
        // Takes the first row of a type and does not add up repeats, so the query is expected to
        // return one row per type.
        auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.Type == type; });
        out.push_back(it != rows.end() ? *it : CommissionTypeStat{TradeAction(type)});
    }
    // Types beyond the fixed four follow in the order of the rows. The test runs against `out`,
    // which also keeps a type from being listed twice.
    for (const auto& r : rows) {
        const bool listed = std::any_of(out.begin(), out.end(), [&](const auto& c) { return c.Type == r.Type; });
        if (!listed) out.push_back(r);
    }
    return out;
}

// The trade and member fields both trade lists share.
template <class Row>
CommissionTradeRow TradeRowOf(const Row& r) {
    return {r.TradeID, r.CreatedAt, r.Type, r.MemberID, CommissionMemberName(r.MemberID, r.MemberName, r.MemberPhone),
            r.MemberDeleted != 0};
}

}  // namespace

std::string CommissionMemberName(uint64_t memberID, const std::string& nickname, const std::string& phone) {
    // Id 0 is a guest, whatever nickname or phone comes with it.
    if (memberID == 0) return "散客";
    // Trimming serves only the test: a nickname of blanks gives way to the phone, but any other is
    // returned with its spaces intact.
    return base::TrimSpace(nickname).empty() ? phone : nickname;
}

Result<CommissionStatsSummary> CommissionStatsService::Summary(const CommissionStatsRequest& q,
                                                               model::TimePoint now) const {
    const auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    // The employee totals, the costliest statement, run beside the other
    // three on a second connection of the pool, so that the screen waits for
    // the longer of the two halves rather than for their sum; that connection
    // stays theirs from one call to the next (ReadBeside), whose cache holds
    // their pages. A failure is still the first one in the order the
    // statements are listed.
    auto employeeSums = std::async(std::launch::async, [this, &range] {
        // Has to live on this thread for as long as the query runs, hence the local object inside
        // the task.
        platform::sql::ReadBeside beside;
        return commissions_->SumCommissionByEmployee(range.Start, range.End, 0);
    });
    auto coverageRows = commissions_->SumCommissionCoverage(range.Start, range.End);
    // Once a statement fails, the ones after it are skipped and its error is handed down the
    // chain.
    auto reversalSum = coverageRows ? commissions_->SumCommissionReversals(range.Start, range.End)
                                    : Result<repository::CommissionReversalSum>(Fail(coverageRows.error()));
    auto typeRows = reversalSum ? commissions_->SumCommissionByType(range.Start, range.End)
                                : Result<std::vector<repository::CommissionTypeSum>>(Fail(reversalSum.error()));
    // The task is joined before any error can return from the function, because it reads `range`
    // by reference.
    auto employeeRows = employeeSums.get();
    auto coverage = TL_TRY(std::move(coverageRows));
    auto reversal = TL_TRY(std::move(reversalSum));
    auto byType = TL_TRY(std::move(typeRows));
    auto byEmployee = TL_TRY(std::move(employeeRows));

    CommissionStatsSummary s;
    s.StartDate = range.StartDate;
    s.EndDate = range.EndDate;
    s.Reversal = reversal;
    MergeCoverage(coverage, s);
    s.ReversalCommission = reversal.CommissionAmount;
    // The reversal amount is a magnitude, so it is subtracted: 10000 set and 1500 reversed leave
    // 8500. MergeCoverage must have run before this, as it sets PositiveCommission.
    s.NetCommission = s.PositiveCommission - s.ReversalCommission;
    s.Composition = Composition(byType);

    std::set<uint64_t> listed;
    s.Employees.reserve(byEmployee.size());
    for (const auto& row : byEmployee) {
        // An employee whose commission was reversed in full is still listed, but not counted here.
        if (row.NetCommission != 0) ++s.EmployeeCount;
        listed.insert(row.EmployeeID);
        s.Employees.push_back(StatOf(row));
    }

    repository::EmployeeQuery active;
    active.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
    // Read even when the extra employees are not wanted, since the active count is part of every
    // summary.
    auto employees = TL_TRY(employees_->List(active));
    s.ActiveEmployeeCount = static_cast<int64_t>(employees.Rows.size());
    if (q.IncludeAllEmployees) {
        for (const auto& e : employees.Rows) {
            // Employees with a sum row are already in the list; adding them again would show them
            // twice.
            if (listed.contains(e.ID)) continue;
            // HasData stays false, which is what sends these rows to the end of the list.
            CommissionEmployeeStat extra;
            extra.EmployeeID = e.ID;
            extra.EmployeeName = e.Name;
            extra.LevelName = e.Level ? e.Level->Name : std::string();
            extra.Status = e.Status;
            s.Employees.push_back(std::move(extra));
        }
    }
    std::stable_sort(s.Employees.begin(), s.Employees.end(), [](const auto& a, const auto& b) {
        // Data comes before amount, so an employee with trades and a net of -200 still precedes
        // one without trades at 0. The id settles equal amounts and keeps the order steady between
        // calls.
        if (a.HasData != b.HasData) return a.HasData;
        if (a.NetCommission != b.NetCommission) return a.NetCommission > b.NetCommission;
        return a.EmployeeID < b.EmployeeID;
    });

    int64_t employeeNet = 0;
    for (const auto& e : s.Employees) employeeNet += e.NetCommission;
    // The two nets come from different queries, so this catches commission that is missing from
    // the employees or counted twice. Even 8499 against 8500 fails the request.
    if (employeeNet != s.NetCommission) return Fail(ErrCommissionTotalsMismatch);
    return s;
}

Result<CommissionPendingPage> CommissionStatsService::PendingPage(const CommissionPendingPageRequest& q,
                                                                  model::TimePoint now) const {
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    repository::CommissionPendingQuery rq;
    rq.Start = range.Start;
    rq.End = range.End;
    rq.Page = PageOf(q.Page);
    rq.PageSize = PageSizeOf(q.PageSize);
    rq.OnlyAttributed = q.OnlyAttributed;
    auto trades = TL_TRY(commissions_->PagePendingCommissionTrades(rq));

    std::vector<uint64_t> ids;
    ids.reserve(trades.Rows.size());
    for (const auto& t : trades.Rows) ids.push_back(t.TradeID);
    auto attributed = TL_TRY(commissions_->ListTradeEmployeesByTradeIDs(ids));
    // The statement orders by trade, then employee id.
    std::map<uint64_t, std::vector<CommissionPendingEmployee>> byTrade;
    // Appending in the order of the rows is what keeps each trade's employees sorted by id.
    for (auto& a : attributed) byTrade[a.TradeID].push_back({a.EmployeeID, std::move(a.EmployeeName)});

    CommissionPendingPage page;
    page.Total = trades.Total;
    page.List.reserve(trades.Rows.size());
    for (auto& t : trades.Rows) {
        CommissionPendingTrade p{TradeRowOf(t), t.BillID, t.ActualAmount, {}};
        // A trade nobody is attributed to has no entry in the map and keeps an empty list.
        if (auto it = byTrade.find(t.TradeID); it != byTrade.end()) p.Employees = std::move(it->second);
        page.List.push_back(std::move(p));
    }
    return page;
}

Result<CommissionEmployeeDetail> CommissionStatsService::EmployeeDetail(const CommissionEmployeeDetailRequest& q,
                                                                        model::TimePoint now) const {
    return Detail(q, PageOf(q.Page), PageSizeOf(q.PageSize), now);
}

Result<CommissionEmployeeDetail> CommissionStatsService::EmployeeDetailAll(const CommissionEmployeeRangeFields& q,
                                                                           model::TimePoint now) const {
    // Asks for one page of 500 rows, beyond the cap of the paged view. Total still counts all the
    // matching trades, so it can exceed the length of the list.
    return Detail(q, 1, 500, now);
}

Result<CommissionEmployeeDetail> CommissionStatsService::Detail(const CommissionEmployeeRangeFields& q, int64_t page,
                                                                int64_t pageSize, model::TimePoint now) const {
    // Checked ahead of the queries, because an id of 0 makes SumCommissionByEmployee cover all
    // employees, as Summary uses it.
    if (q.EmployeeID == 0) return Fail(ErrCommissionEmployeeIDRequired);
    auto range = TL_TRY(normalizeBalanceStatsRange(q.StartDate, q.EndDate, now));
    // Deleted employees are looked up too, so their past commission can still be opened.
    auto found = TL_TRY(employees_->FindByIDIncludingDeleted(q.EmployeeID));
    if (!found) return Fail(ErrEmployeeNotFound);
    const model::Employee& employee = *found;
    auto sums = TL_TRY(commissions_->SumCommissionByEmployee(range.Start, range.End, q.EmployeeID));

    CommissionEmployeeDetail d;
    d.StartDate = range.StartDate;
    d.EndDate = range.EndDate;
    // Without a sum row the employee is still answered, with HasData false.
    if (!sums.empty()) d.Employee = StatOf(sums.front());
    // Identity comes from the employee row and overwrites what StatOf filled in, including a
    // snapshot name, so these lines must follow it.
    d.Employee.EmployeeID = employee.ID;
    d.Employee.EmployeeName = employee.Name;
    d.Employee.Status = employee.Status;
    d.Employee.Deleted = employee.DeletedAt.has_value();
    d.Employee.LevelName = employee.Level ? employee.Level->Name : std::string();

    repository::CommissionEmployeeTradeQuery tq;
    tq.EmployeeID = q.EmployeeID;
    tq.Start = range.Start;
    tq.End = range.End;
    tq.Page = page;
    tq.PageSize = pageSize;
    auto trades = TL_TRY(commissions_->PageCommissionEmployeeTrades(tq));
    d.Total = trades.Total;
    d.List.reserve(trades.Rows.size());
    for (const auto& t : trades.Rows) {
        d.List.push_back({TradeRowOf(t), t.PerformanceAmount, t.PerformanceMode, t.CommissionMode, t.ShareBp,
                          t.AllocatedPerformance, t.CommissionAmount});
    }
    return d;
}

std::shared_ptr<CommissionStatsService> NewCommissionStatsService(
    std::shared_ptr<repository::CommissionStatsRepository> commissions,
    std::shared_ptr<repository::EmployeeRepository> employees) {
    return std::make_shared<CommissionStatsService>(std::move(commissions), std::move(employees));
}

}  // namespace tellam::service
