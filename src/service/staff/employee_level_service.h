#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/employee_level.h"
#include "repository/staff/employee_level_repository.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

inline const Error ErrEmployeeLevelNameRequired = Error::New("职级名称不能为空");
inline const Error ErrEmployeeLevelNameTaken = Error::New("已存在同名职级");
inline const Error ErrEmployeeLevelNotFound = Error::New("职级不存在");
inline const Error ErrKeepOneEmployeeLevel = Error::New("至少需要保留一个职级");
inline const Error ErrDefaultEmployeeLevel = Error::New("默认职级不可删除，可先改名或保留");
// Wrapped with the number of those employees: "…（3 名）".
inline const Error ErrEmployeeLevelHasEmployees = Error::New("该职级下还有员工，请先调整其职级");

// The employee levels. The level with the smallest id is the default one:
// new employees without a level get it, and it is never removed, so a shop
// always keeps at least one level.
class EmployeeLevelService {
public:
    explicit EmployeeLevelService(std::shared_ptr<repository::EmployeeLevelRepository> repo)
        : repo_(std::move(repo)) {}

    // By id: the default level first.
    [[nodiscard]] Result<std::vector<EmployeeLevelResponse>> List() const;
    [[nodiscard]] Result<model::EmployeeLevel> Create(const EmployeeLevelCreateRequest& in) const;
    [[nodiscard]] Status Update(uint64_t id, const EmployeeLevelCreateRequest& in) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // Passes when no level other than `self` has the name.
    [[nodiscard]] Status EnsureNameFree(const std::string& name, uint64_t self) const;

    std::shared_ptr<repository::EmployeeLevelRepository> repo_;
};

std::shared_ptr<EmployeeLevelService> NewEmployeeLevelService(
    std::shared_ptr<repository::EmployeeLevelRepository> repo);

}  // namespace tellam::service
