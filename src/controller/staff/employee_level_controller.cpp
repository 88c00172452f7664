/*
 * Checks the account and the request before a call reaches the level service. Any login may list
 * the levels, while a change takes a manager. The controller adds no rules about levels
 * themselves: a refusal such as that of deleting the default level comes from the service.
 */
#include "controller/staff/employee_level_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<std::vector<service::EmployeeLevelResponse>> EmployeeLevelController::List() const {
    TL_TRY(guard_->RequireLogin());
    return levels_->List();
}

Status EmployeeLevelController::Create(const service::EmployeeLevelCreateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // On success the answer is a plain Ok, without the id of the new level.
    TL_TRY(levels_->Create(req));
    return Ok();
}

Status EmployeeLevelController::Update(const EmployeeLevelUpdateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // The id is checked along with the other fields, so an update with id 0 fails in the validator
    // and not here.
    return levels_->Update(req.ID, req);
}

Status EmployeeLevelController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireManager());
    // Delete takes no record, so its id needs this check of its own.
    if (id == 0) return Fail(ErrEmployeeLevelIDRequired);
    return levels_->Delete(id);
}

std::shared_ptr<EmployeeLevelController> NewEmployeeLevelController(
    std::shared_ptr<service::EmployeeLevelService> levels, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<EmployeeLevelController>(std::move(levels), std::move(guard), std::move(validator));
}

platform::shell::BoundService BindEmployeeLevel(std::shared_ptr<EmployeeLevelController> c) {
    platform::shell::BoundService s("EmployeeLevel");
    BindMethod(s, "List", c, &EmployeeLevelController::List);
    BindMethod(s, "Create", c, &EmployeeLevelController::Create);
    BindMethod(s, "Update", c, &EmployeeLevelController::Update);
    BindMethod(s, "Delete", c, &EmployeeLevelController::Delete);
    return s;
}

}  // namespace tellam::controller
