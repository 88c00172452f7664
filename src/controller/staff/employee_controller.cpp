#include "controller/staff/employee_controller.h"

#include "base/time_text.h"
#include "controller/binding.h"

namespace tellam::controller {

EmployeeResponse EmployeeController::toEmployeeResponse(const model::Employee& e) {
    EmployeeResponse r;
    r.ID = e.ID;
    r.CreatedAt = base::FormatTimeText(e.CreatedAt);
    r.UpdatedAt = base::FormatTimeText(e.UpdatedAt);
    r.Name = e.Name;
    r.LevelID = e.LevelID;
    if (e.Level && !e.Level->Name.empty()) {
        r.LevelName = e.Level->Name;
    } else if (e.LevelID != 0) {
        r.LevelName = "职级#" + std::to_string(e.LevelID);
    }
    r.Phone = e.Phone;
    r.Status = e.Status.str();
    r.Remark = e.Remark;
    r.NamePinyin = e.NamePinyin;
    r.NameInitial = e.NameInitial;
    return r;
}

Result<EmployeeListResponse> EmployeeController::List(EmployeeListRequest req) const {
    TL_TRY(guard_->RequireLogin());
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(validator_->Validate(req));
    auto page = TL_TRY(employees_->List({req.Page, req.PageSize, req.Keyword, req.LevelID, req.Status}));
    EmployeeListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& e : page.Rows) out.List.push_back(toEmployeeResponse(e));
    return out;
}

Status EmployeeController::Create(const EmployeeCreateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    TL_TRY(employees_->Create({req.Name, req.LevelID, req.Phone, req.Status, req.Remark}));
    return Ok();
}

Status EmployeeController::Update(const EmployeeUpdateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return employees_->Update(req.ID, {req.Name, req.LevelID, req.Phone, req.Status, req.Remark});
}

Status EmployeeController::UpdateStatus(const EmployeeUpdateStatusRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    return employees_->UpdateStatus(req.ID, req.Status);
}

Status EmployeeController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireManager());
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
    BindMethod(s, "List", c, &EmployeeController::List);
    BindMethod(s, "Create", c, &EmployeeController::Create);
    BindMethod(s, "Update", c, &EmployeeController::Update);
    BindMethod(s, "UpdateStatus", c, &EmployeeController::UpdateStatus);
    BindMethod(s, "Delete", c, &EmployeeController::Delete);
    return s;
}

}  // namespace tellam::controller
