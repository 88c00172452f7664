/*
 * Stands between the pages and the employee service: it checks the account, then the request, then
 * passes the call on. Listing asks for a login, while the writes ask for a manager. A failed step
 * returns at once, so the service sees none of the refused calls.
 */
#include "controller/staff/employee_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<service::EmployeeListResponse> EmployeeController::List(service::EmployeeListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    // A size without a page means the first page: page 0 with size 2 goes on as page 1 with size
    // 2. This runs before the rules, so they judge the filled-in page. With size 0 the page stays
    // as it came.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(validator_->Validate(req));
    return employees_->List(req);
}

Status EmployeeController::Create(const service::EmployeeCreateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // Success carries no data, so a page that needs the new employee has to list again.
    TL_TRY(employees_->Create(req));
    return Ok();
}

Status EmployeeController::Update(const EmployeeUpdateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return employees_->Update(req.ID, req);
}

Status EmployeeController::UpdateStatus(const EmployeeUpdateStatusRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // Passes the status alone, so this call cannot touch the name or the phone.
    return employees_->UpdateStatus(req.ID, req.Status);
}

Status EmployeeController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireManager());
    // Comes after the guard, so without a login the answer is the login error even for id 0.
    if (id == 0) return Fail(ErrEmployeeIDRequired);
    return employees_->Delete(id);
}

std::shared_ptr<EmployeeController> NewEmployeeController(std::shared_ptr<service::EmployeeService> employees,
                                                          std::shared_ptr<const Guard> guard,
                                                          std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<EmployeeController>(std::move(employees), std::move(guard), std::move(validator));
}

platform::shell::BoundService BindEmployee(std::shared_ptr<EmployeeController> c) {
    platform::shell::BoundService s("Employee");
    // The bound names are plain strings: renaming a C++ method does not rename what the shell
    // binds.
    BindMethod(s, "List", c, &EmployeeController::List);
    BindMethod(s, "Create", c, &EmployeeController::Create);
    BindMethod(s, "Update", c, &EmployeeController::Update);
    BindMethod(s, "UpdateStatus", c, &EmployeeController::UpdateStatus);
    BindMethod(s, "Delete", c, &EmployeeController::Delete);
    return s;
}

}  // namespace tellam::controller
