#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"
#include "model/employee.h"
#include "repository/staff/employee_level_repository.h"
#include "repository/staff/employee_repository.h"

namespace tellam::service {

inline const Error ErrEmployeeNameRequired = Error::New("员工姓名不能为空");
inline const Error ErrNoEmployeeLevel = Error::New("尚未配置员工职级");
inline const Error ErrEmployeeStatusInvalid = Error::New("员工状态无效");
inline const Error ErrEmployeeNotFound = Error::New("员工不存在");

// Filters of the employee list; zero values filter nothing.
struct EmployeeListQuery {
    int64_t Page = 0;
    int64_t PageSize = 0;  // 0 or less: every matching employee
    std::string Keyword;
    uint64_t LevelID = 0;
    std::string Status;  // "" for any
};

struct EmployeeInput {
    std::string Name;
    uint64_t LevelID = 0;  // 0: the default level
    std::string Phone;
    std::string Status;  // create: "" is "active"; update: "" keeps the stored one
    std::string Remark;
};

// The staff to whom trades are attributed. Names need not be unique; a
// deleted employee stays stored, since trades keep naming it.
class EmployeeService {
public:
    EmployeeService(std::shared_ptr<repository::EmployeeRepository> employees,
                    std::shared_ptr<repository::EmployeeLevelRepository> levels)
        : employees_(std::move(employees)), levels_(std::move(levels)) {}

    [[nodiscard]] Result<repository::EmployeePage> List(const EmployeeListQuery& q) const;
    [[nodiscard]] Result<model::Employee> Create(const EmployeeInput& in) const;
    // Level 0 moves the employee to the default level, whatever it had.
    [[nodiscard]] Status Update(uint64_t id, const EmployeeInput& in) const;
    [[nodiscard]] Status UpdateStatus(uint64_t id, const std::string& status) const;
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
