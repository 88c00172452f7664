/*
 * Serves the billing template screen in the same steps as the table controller: access, request
 * check, one service call, and for a write the change event. An early return at any failed step
 * keeps the event from being sent for a change that did not happen. The template service does the
 * storing; this class holds nothing but its shared dependencies.
 */
#include "controller/timed/timed_service_template_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

namespace {

// Differs from the table controller's event name, so a listener can refresh templates without
// reloading tables.
constexpr const char* kTemplateChanged = "timed-service-template-changed";

}  // namespace

void TimedServiceTemplateController::Changed() const {
    // With no events sink the change simply goes unannounced; the write's answer is not affected.
    if (d_.events) d_.events->Emit(kTemplateChanged, true);
}

Result<service::TimedServiceTemplateListResponse> TimedServiceTemplateController::List(
    service::TimedServiceTemplateListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    // Page 0 is raised to 1 only when a page size is given, so a request with both at 0 keeps its
    // zeros. It must come before Validate and the service, which both read the adjusted page.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.templates->List(req);
}

Result<service::TimedServiceTemplateResponse> TimedServiceTemplateController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    // A bare id has no schema to be checked against, so the zero test is made by hand here and in
    // Delete.
    if (id == 0) return Fail(service::ErrTimedServiceTemplateIDRequired);
    return d_.templates->GetByID(id);
}

Status TimedServiceTemplateController::Create(const service::TimedServiceTemplateSaveRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_TRY(d_.templates->Create(req));
    Changed();
    return Ok();
}

Status TimedServiceTemplateController::Update(const service::TimedServiceTemplateUpdateRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // The update request derives from the save request, so one object supplies both the ID and the
    // new field values.
    TL_CHECK(d_.templates->Update(req.ID, req));
    Changed();
    return Ok();
}

Status TimedServiceTemplateController::Reorder(const TimedServiceTemplateReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // Validate must run first: it refuses a request without IDs, and dereferencing an empty
    // optional is undefined.
    TL_CHECK(d_.templates->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status TimedServiceTemplateController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    if (id == 0) return Fail(service::ErrTimedServiceTemplateIDRequired);
    TL_CHECK(d_.templates->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<TimedServiceTemplateController> NewTimedServiceTemplate(TimedServiceTemplateDeps deps) {
    return std::make_shared<TimedServiceTemplateController>(std::move(deps));
}

platform::shell::BoundService BindTimedServiceTemplate(std::shared_ptr<TimedServiceTemplateController> c) {
    platform::shell::BoundService s("TimedServiceTemplate");
    BindMethod(s, "List", c, &TimedServiceTemplateController::List);
    BindMethod(s, "Get", c, &TimedServiceTemplateController::Get);
    BindMethod(s, "Create", c, &TimedServiceTemplateController::Create);
    BindMethod(s, "Update", c, &TimedServiceTemplateController::Update);
    BindMethod(s, "Reorder", c, &TimedServiceTemplateController::Reorder);
    BindMethod(s, "Delete", c, &TimedServiceTemplateController::Delete);
    return s;
}

}  // namespace tellam::controller
