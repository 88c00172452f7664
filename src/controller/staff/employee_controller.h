#pragma once

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/staff/staff_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/staff/employee_service.h"

namespace tellam::controller {

inline const Error ErrEmployeeIDRequired = Error::New("员工 ID 不能为空");

// The bound service "Employee": the employee screen and the employee picker.
// Every login lists employees (the picker and the sale pages need them);
// only a manager changes them, as only a manager reaches the screen.
class EmployeeController {
public:
    EmployeeController(std::shared_ptr<service::EmployeeService> employees, std::shared_ptr<const Guard> guard,
                       std::shared_ptr<const infra::validator::Validator> validator)
        : employees_(std::move(employees)), guard_(std::move(guard)), validator_(std::move(validator)) {}

    [[nodiscard]] Result<service::EmployeeListResponse> List(service::EmployeeListRequest req) const;
    [[nodiscard]] Status Create(const service::EmployeeCreateRequest& req) const;
    [[nodiscard]] Status Update(const EmployeeUpdateRequest& req) const;
    [[nodiscard]] Status UpdateStatus(const EmployeeUpdateStatusRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    std::shared_ptr<service::EmployeeService> employees_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<EmployeeController> NewEmployeeController(std::shared_ptr<service::EmployeeService> employees,
                                                          std::shared_ptr<const Guard> guard,
                                                          std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindEmployee(std::shared_ptr<EmployeeController> c);

}  // namespace tellam::controller
