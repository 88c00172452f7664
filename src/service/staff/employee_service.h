#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "model/employee.h"
#include "repository/staff/employee_level_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

inline const Error ErrEmployeeNameRequired = Error::New("员工姓名不能为空");
inline const Error ErrNoEmployeeLevel = Error::New("尚未配置员工职级");
inline const Error ErrEmployeeStatusInvalid = Error::New("员工状态无效");
inline const Error ErrEmployeeNotFound = Error::New("员工不存在");

// The answer of an employee with its level loaded (or gone).
EmployeeResponse EmployeeResponseOf(const model::Employee& e);

// The staff to whom trades are attributed. Names need not be unique; a
// deleted employee stays stored, since trades keep naming it.
class EmployeeService {
public:
    EmployeeService(std::shared_ptr<repository::EmployeeRepository> employees,
                    std::shared_ptr<repository::EmployeeLevelRepository> levels)
        : employees_(std::move(employees)), levels_(std::move(levels)) {}

    [[nodiscard]] Result<EmployeeListResponse> List(const EmployeeListRequest& q) const;
    [[nodiscard]] Result<model::Employee> Create(const EmployeeCreateRequest& in) const;
    // Level 0 moves the employee to the default level, whatever it had.
    [[nodiscard]] Status Update(uint64_t id, const EmployeeCreateRequest& in) const;
    [[nodiscard]] Status UpdateStatus(uint64_t id, const model::EmployeeStatus& status) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // The level to store for `levelID`: the default level for 0.
    [[nodiscard]] Result<uint64_t> ResolveLevel(uint64_t levelID) const;
    [[nodiscard]] Result<model::Employee> Live(uint64_t id) const;

    std::shared_ptr<repository::EmployeeRepository> employees_;
    std::shared_ptr<repository::EmployeeLevelRepository> levels_;
};

std::shared_ptr<EmployeeService> NewEmployeeService(std::shared_ptr<repository::EmployeeRepository> employees,
                                                    std::shared_ptr<repository::EmployeeLevelRepository> levels);

}  // namespace tellam::service
