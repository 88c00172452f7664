#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/staff/staff_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/staff/employee_level_service.h"

namespace tellam::controller {

inline const Error ErrEmployeeLevelIDRequired = Error::New("职级 ID 不能为空");

// The bound service "EmployeeLevel": the level screen. Every login reads the
// list (the employee form and the picker's level filter offer it); only a
// manager changes it, as only a manager reaches the screen.
class EmployeeLevelController {
public:
    EmployeeLevelController(std::shared_ptr<service::EmployeeLevelService> levels, std::shared_ptr<const Guard> guard,
                            std::shared_ptr<const infra::validator::Validator> validator)
        : levels_(std::move(levels)), guard_(std::move(guard)), validator_(std::move(validator)) {}

    [[nodiscard]] Result<std::vector<service::EmployeeLevelResponse>> List() const;
    [[nodiscard]] Status Create(const service::EmployeeLevelCreateRequest& req) const;
    [[nodiscard]] Status Update(const EmployeeLevelUpdateRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    std::shared_ptr<service::EmployeeLevelService> levels_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<EmployeeLevelController> NewEmployeeLevelController(
    std::shared_ptr<service::EmployeeLevelService> levels, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindEmployeeLevel(std::shared_ptr<EmployeeLevelController> c);

}  // namespace tellam::controller
