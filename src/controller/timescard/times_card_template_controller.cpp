/*
 * Puts the card templates behind login, role and request checks, and tells the pages when they
 * change. Reads need a login and writes a manager. Each call checks the operator first, then the
 * request, and only then reaches the template service. A write that succeeds there emits one
 * event, while a failure at an earlier step returns at once and emits none.
 */
#include "controller/timescard/times_card_template_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr const char* kChanged = "times-card-template-changed";

}  // namespace

// Call this only after the service has succeeded. The event carries a bare `true` and not the
// template concerned, and without an event sink the write goes through silently.
void TimesCardTemplateController::Changed() const {
    if (d_.events) d_.events->Emit(kChanged, true);
}

Result<service::TimesCardTemplateListResponse> TimesCardTemplateController::List(
    service::TimesCardTemplateListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    // Has to run before the validation, which then sees the corrected page: page 0 with size 20
    // becomes page 1. With both at 0 the request goes on as it came. The request is taken by value
    // so that it can be changed here.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.templates->List(req);
}

Result<service::TimesCardTemplateResponse> TimesCardTemplateController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    // A bare id has no schema to validate, so zero is caught by hand, after the login check.
    if (id == 0) return Fail(service::ErrTimesCardTemplateIDRequired);
    return d_.templates->GetByID(id);
}

Result<service::TimesCardTemplateResponse> TimesCardTemplateController::Create(
    const service::TimesCardTemplateSaveRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    const auto made = TL_TRY(d_.templates->Create(req));
    Changed();
    return d_.templates->GetByID(made.ID);
}

Status TimesCardTemplateController::Update(const service::TimesCardTemplateUpdateRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // The request serves twice, for the id and for the new values.
    TL_CHECK(d_.templates->Update(req.ID, req));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::Reorder(const TimesCardTemplateReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // The list is dereferenced here, so the validation has to stay ahead of this line.
    TL_CHECK(d_.templates->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::SetEnabled(const TimesCardTemplateSetEnabledRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.templates->SetEnabled(req.ID, req.Enabled));
    Changed();
    return Ok();
}

Status TimesCardTemplateController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    if (id == 0) return Fail(service::ErrTimesCardTemplateIDRequired);
    TL_CHECK(d_.templates->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<TimesCardTemplateController> NewTimesCardTemplate(TimesCardTemplateDeps deps) {
    return std::make_shared<TimesCardTemplateController>(std::move(deps));
}

// Callers use the quoted names, so renaming a C++ method leaves its bound name as it is until the
// text changes too.
platform::shell::BoundService BindTimesCardTemplate(std::shared_ptr<TimesCardTemplateController> c) {
    platform::shell::BoundService s("TimesCardTemplate");
    BindMethod(s, "List", c, &TimesCardTemplateController::List);
    BindMethod(s, "Get", c, &TimesCardTemplateController::Get);
    BindMethod(s, "Create", c, &TimesCardTemplateController::Create);
    BindMethod(s, "Update", c, &TimesCardTemplateController::Update);
    BindMethod(s, "Reorder", c, &TimesCardTemplateController::Reorder);
    BindMethod(s, "SetEnabled", c, &TimesCardTemplateController::SetEnabled);
    BindMethod(s, "Delete", c, &TimesCardTemplateController::Delete);
    return s;
}

}  // namespace tellam::controller
