/*
 * Works out which employees a trade is credited to and how its commission is split among them.
 * resolveTradeEmployees turns the submitted ids into distinct rows sorted by id; PlanCommission
 * checks modes and shares against those rows, computes the total and divides it. PlanSaleStaff
 * runs both in that order, and stops after the first when there is no commission draft. Shares and
 * rates are out of 10000, and the plan is returned to the caller, not stored.
 */
#include "service/staff/commission_plan.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "base/quote.h"
#include "model/trade_rules.h"

namespace tellam::service {

using model::CommissionMode;
using model::CommissionPerformanceMode;
using repository::TradeEmployeeInput;

namespace {

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// The mode checks: the amount that belongs to the commission mode, then the
// performance mode.
Status validateCommissionModes(const CommissionInput& in) {
    // Only the amount of the chosen mode is checked, so a fixed commission may carry any rate.
    // Zero is refused in both paid modes; a commission without pay has to be sent as kNone.
    const CommissionMode& mode = in.CommissionMode;
    if (mode == CommissionMode::kFixed) {
        if (!InRange(in.FixedAmount, 1, kMaxCommissionFen)) return Fail(ErrFixedCommissionRange);
    } else if (mode == CommissionMode::kRatio) {
        if (!InRange(in.CommissionRateBp, 1, 10000)) return Fail(ErrCommissionRateRange);
    } else if (mode != CommissionMode::kNone) {
        // The text shows the mode that was received, while the cause keeps the error recognisable
        // as ErrUnknownCommissionMode.
        return Fail(Error::WithCause(ErrUnknownCommissionMode.Text() + " " + base::Quote(mode.str()),
                                     ErrUnknownCommissionMode));
    }
    const CommissionPerformanceMode& perf = in.PerformanceMode;
    if (perf != CommissionPerformanceMode::kActual && perf != CommissionPerformanceMode::kSpecified) {
        return Fail(Error::WithCause(ErrUnknownPerformanceMode.Text() + " " + base::Quote(perf.str()),
                                     ErrUnknownPerformanceMode));
    }
    return Ok();
}

// The specified amount is checked only in its own mode; in the actual mode it is ignored.
Result<int64_t> commissionPerformance(const model::Trade& trade, const CommissionInput& in) {
    if (in.PerformanceMode == CommissionPerformanceMode::kActual) return model::ActualAmount(trade);
    if (!InRange(in.PerformanceAmount, 1, kMaxCommissionFen)) return Fail(ErrSpecifiedPerformanceRange);
    return in.PerformanceAmount;
}

// Each resolved employee's share, by employee id.
Result<std::map<uint64_t, int64_t>> normalizeCommissionShares(const CommissionInput& in,
                                                              const std::vector<TradeEmployeeInput>& resolved) {
    std::map<uint64_t, int64_t> given;
    for (const auto& s : in.Shares) {
        if (!InRange(s.ShareBp, 0, 10000)) return Fail(ErrSharesNotWhole);
        // emplace refuses a key that is already there, so a repeated employee is an error and not
        // a silent overwrite.
        if (!given.emplace(s.EmployeeID, s.ShareBp).second) return Fail(ErrDuplicateEmployee);
    }
    std::map<uint64_t, int64_t> shares;
    if (in.CommissionMode == CommissionMode::kNone) {
        // Attributed without pay: whatever shares came along, nobody gets one.
        for (const auto& e : resolved) shares[e.EmployeeID] = 0;
        return shares;
    }
    // Equal sizes and every resolved id found below together mean that both sides name the same
    // employees. The size alone would let shares for 1 and 3 pass for employees 1 and 2.
    if (given.size() != resolved.size()) return Fail(ErrSharesMismatch);
    int64_t sum = 0;  // at most 20 shares of at most 10000 each here
    for (const auto& e : resolved) {
        auto it = given.find(e.EmployeeID);
        if (it == given.end()) return Fail(ErrSharesMismatch);
        shares[e.EmployeeID] = it->second;
        sum += it->second;
    }
    // The shares must add up exactly: 3333 three times makes 9999 and is refused, so one employee
    // has to take 3334.
    if (sum != 10000) return Fail(ErrSharesNotWhole);
    return shares;
}

}  // namespace

CommissionInput CommissionInput::FromPrepaid(const std::vector<uint64_t>& employeeIDs,
                                             const PrepaidCommissionInput& p) {
    CommissionInput in;
    // The ids go along as submitted, so that PlanCommission can refuse repeats that resolving has
    // already dropped.
    in.EmployeeIDs = employeeIDs;
    in.CommissionMode = p.CommissionMode;
    in.PerformanceMode = p.PerformanceMode;
    in.PerformanceAmount = p.PerformanceAmount;
    in.CommissionRateBp = p.CommissionRateBp;
    in.FixedAmount = p.FixedAmount;
    in.Shares = p.Shares;
    return in;
}

Result<std::vector<TradeEmployeeInput>> resolveTradeEmployees(const repository::EmployeeRepository& employees,
                                                              const std::vector<uint64_t>& ids) {
    std::vector<uint64_t> distinct;
    std::unordered_set<uint64_t> seen;
    for (uint64_t id : ids) {
        // Zeros and repeats are skipped and do not count towards the limit: 0, 7, 7, 3 leaves 7
        // and 3.
        if (id == 0 || !seen.insert(id).second) continue;
        // Counting stops at the first id too many: a request of any length
        // is refused without reading the rest of it.
        if (distinct.size() == kMaxTradeEmployees) return Fail(ErrTooManyTradeEmployees);
        distinct.push_back(id);
    }
    // No employee at all is a valid answer, and the repository is not asked.
    if (distinct.empty()) return std::vector<TradeEmployeeInput>();
    std::sort(distinct.begin(), distinct.end());
    auto found = TL_TRY(employees.FindByIDs(distinct));
    // Fewer rows than ids means that someone was not found; the whole request fails rather than
    // crediting only the others.
    if (found.size() < distinct.size()) return Fail(ErrTradeEmployeeMissing);
    // Sorting here makes the row order independent of the repository's.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
    std::vector<TradeEmployeeInput> rows;
    rows.reserve(found.size());
    // Share and amount start at zero and stay so unless a commission is planned.
    for (const auto& e : found) rows.push_back({e.ID, e.Name, 0, 0});
    return rows;
}

Result<commissionPlan> PlanCommission(const model::Trade* trade, const CommissionInput& in,
                                      const std::vector<TradeEmployeeInput>& resolved) {
    if (trade == nullptr) return Fail(ErrPlanNoTrade);
    TL_CHECK(validateCommissionModes(in));
    {
        // The resolved rows hold no repeats any more, so the submitted ids are checked instead.
        // Zeros are passed over, as they are when resolving.
        std::unordered_set<uint64_t> seen;
        for (uint64_t id : in.EmployeeIDs) {
            if (id != 0 && !seen.insert(id).second) return Fail(ErrDuplicateEmployee);
        }
    }
    const bool paid = in.CommissionMode != CommissionMode::kNone;
    if (paid && resolved.empty()) return Fail(ErrNoCommissionEmployee);
    // Worked out even when nobody is paid, because the plan records it; a specified amount out of
    // range therefore fails that case too.
    const int64_t performance = TL_TRY(commissionPerformance(*trade, in));
    // Stays zero for kNone. A fixed total does not depend on the performance.
    int64_t total = 0;
    if (in.CommissionMode == CommissionMode::kFixed) total = in.FixedAmount;
    if (in.CommissionMode == CommissionMode::kRatio) total = model::ScaleByBp(performance, in.CommissionRateBp);
    auto shares = TL_TRY(normalizeCommissionShares(in, resolved));

    std::vector<int64_t> amounts(resolved.size(), 0);
    if (paid) {
        std::vector<uint64_t> ids;
        std::vector<int64_t> bps;
        // Both lists follow the order of the resolved rows, so amounts[i] belongs to resolved[i]
        // below.
        for (const auto& e : resolved) {
            ids.push_back(e.EmployeeID);
            bps.push_back(shares.at(e.EmployeeID));
        }
        amounts = model::SplitCommission(total, ids, bps);
        // The loop below indexes amounts by employee, so a result of another length must not get
        // through.
        if (amounts.size() != resolved.size()) return Fail(ErrSharesMismatch);
    }

    commissionPlan plan;
    plan.employees.reserve(resolved.size());
    for (size_t i = 0; i < resolved.size(); ++i) {
        model::TradeEmployee row;
        row.EmployeeID = resolved[i].EmployeeID;
        row.EmployeeName = resolved[i].EmployeeName;
        // The lookup cannot miss, since the normalised shares hold an entry for each resolved
        // employee, zero when unpaid.
        row.ShareBp = shares.at(row.EmployeeID);
        row.CommissionAmount = amounts[i];
        plan.employees.push_back(std::move(row));
    }
    plan.commission.CommissionMode = in.CommissionMode;
    plan.commission.PerformanceMode = in.PerformanceMode;
    plan.commission.PerformanceAmount = performance;
    plan.commission.CommissionRateBp = in.CommissionRateBp;
    plan.commission.CommissionAmount = total;
    return plan;
}

// Runs PlanCommission and repacks its rows into the type that SaleStaff holds; the names are moved
// out of the inner plan, which is not used again.
Result<EmployeeCommissionPlan> PlanCommissionForEmployees(const model::Trade* trade, const CommissionInput& in,
                                                          const std::vector<TradeEmployeeInput>& resolved) {
    auto plan = TL_TRY(PlanCommission(trade, in, resolved));
    EmployeeCommissionPlan out;
    out.Commission = std::move(plan.commission);
    out.Employees.reserve(plan.employees.size());
    for (auto& row : plan.employees) {
        out.Employees.push_back({row.EmployeeID, std::move(row.EmployeeName), row.ShareBp, row.CommissionAmount});
    }
    return out;
}

Result<SaleStaff> PlanSaleStaff(const repository::EmployeeRepository& employees,
                                const std::vector<uint64_t>& employeeIDs,
                                const std::optional<PrepaidCommissionInput>& draft, const model::Trade& draftTrade) {
    SaleStaff out;
    out.Employees = TL_TRY(resolveTradeEmployees(employees, employeeIDs));
    // Without a draft the employees are credited with zero share and amount, and the commission
    // keeps its default.
    if (!draft) return out;
    // Planning reads out.Employees, so the planned rows replace them only after it has succeeded.
    auto plan = TL_TRY(
        PlanCommissionForEmployees(&draftTrade, CommissionInput::FromPrepaid(employeeIDs, *draft), out.Employees));
    out.Employees = std::move(plan.Employees);
    out.Commission = std::move(plan.Commission);
    return out;
}

}  // namespace tellam::service
