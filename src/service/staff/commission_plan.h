#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.h"
#include "model/enums.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "repository/staff/employee_repository.h"
#include "repository/trade/trade_ledger.h"
#include "service/staff/staff_records.h"

// Attributing a trade to employees and working out its commission. The till
// plans against a draft of the trade it is about to write, the commission
// settings against the stored trade; both go through the same rules, so a
// preview and what is stored agree.
namespace tellam::service {

inline constexpr size_t kMaxTradeEmployees = 20;
inline constexpr int64_t kMaxCommissionFen = 10000000;  // 100000.00 yuan

inline const Error ErrTooManyTradeEmployees = Error::New("单笔交易最多选择 20 名员工");
inline const Error ErrTradeEmployeeMissing = Error::New("所选员工不存在或已被删除，请重新选择");
inline const Error ErrPlanNoTrade = Error::New("缺少交易");
inline const Error ErrFixedCommissionRange = Error::New("提成金额需大于 0 且不超过 10 万元");
inline const Error ErrCommissionRateRange = Error::New("提成比例需在 0.01% - 100% 之间");
// Both carry the value: "未知的提成算法 \"…\"".
inline const Error ErrUnknownCommissionMode = Error::New("未知的提成算法");
inline const Error ErrUnknownPerformanceMode = Error::New("未知的业绩金额口径");
inline const Error ErrDuplicateEmployee = Error::New("员工不能重复");
inline const Error ErrNoCommissionEmployee = Error::New("请至少选择一名员工");
inline const Error ErrSpecifiedPerformanceRange = Error::New("指定业绩金额需大于 0 且不超过 10 万元");
inline const Error ErrSharesNotWhole = Error::New("员工提成占比合计必须为 100%");
inline const Error ErrSharesMismatch = Error::New("员工分成必须与所选员工一一对应");

// The commission to store and one row per attributed employee, in the order
// of the resolved list. The writer sets the trade, ids and times.
struct commissionPlan {
    model::TradeCommission commission;
    std::vector<model::TradeEmployee> employees;
};

struct EmployeeCommissionPlan {
    model::TradeCommission Commission;
    std::vector<repository::TradeEmployeeInput> Employees;
};

// The attribution rows for the employee ids of a request: zeros and repeats
// dropped, more than 20 refused before any lookup, one lookup of the rest;
// an id that names no live employee (any status) is refused. The rows come
// in ascending employee id, each with the name as it is now, shares and
// amounts 0.
[[nodiscard]] Result<std::vector<repository::TradeEmployeeInput>> resolveTradeEmployees(
    const repository::EmployeeRepository& employees, const std::vector<uint64_t>& ids);

// Checks the settings in a fixed order (the first failure ends it) and works
// out the performance, the total and each employee's share and amount.
// `trade` is the stored trade or the sale's draft; null is refused. Nothing
// is written.
[[nodiscard]] Result<commissionPlan> PlanCommission(const model::Trade* trade, const CommissionInput& in,
                                                    const std::vector<repository::TradeEmployeeInput>& resolved);

// PlanCommission with its rows as the rows a sale writes.
[[nodiscard]] Result<EmployeeCommissionPlan> PlanCommissionForEmployees(
    const model::Trade* trade, const CommissionInput& in,
    const std::vector<repository::TradeEmployeeInput>& resolved);

// The attributed employees of a sale with their shares and commission when
// the sale brings a commission draft; without one they keep shares and
// amounts of 0 and no commission is written.
struct SaleStaff {
    std::vector<repository::TradeEmployeeInput> Employees;
    std::optional<model::TradeCommission> Commission;
};

// resolveTradeEmployees, then, with a draft, PlanCommissionForEmployees
// against `draftTrade`, the trade the sale is about to write. The first
// failure is returned unchanged.
[[nodiscard]] Result<SaleStaff> PlanSaleStaff(const repository::EmployeeRepository& employees,
                                              const std::vector<uint64_t>& employeeIDs,
                                              const std::optional<PrepaidCommissionInput>& draft,
                                              const model::Trade& draftTrade);

}  // namespace tellam::service
