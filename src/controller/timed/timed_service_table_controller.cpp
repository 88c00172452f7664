/*
 * Answers the table screen's calls in a fixed order: the login or manager check, then the check of
 * the request, then one call of the table service. A refusal at any step returns at once, so a
 * write reaches Changed() only after the service has succeeded. Reads ask for a login alone and
 * emit nothing.
 */
#include "controller/timed/timed_service_table_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

namespace {

constexpr const char* kChanged = "timed-service-table-changed";

}  // namespace

void TimedServiceTableController::Changed() const {
    // The events sink may be null; the write then still succeeds and no event goes out.
    if (d_.events) d_.events->Emit(kChanged, true);
}

Result<service::TimedServiceTableListResponse> TimedServiceTableController::List(
    service::TimedServiceTableListRequest req) const {
    TL_TRY(d_.guard->RequireLogin());
    // A page size without a page means the first page: {0, 1} becomes {1, 1}, while {0, 0} goes on
    // as it came. This stands before Validate so that the check sees the page the service will
    // get.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.tables->List(req);
}

Result<service::TimedServiceTableResponse> TimedServiceTableController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    // Zero is refused only after the login check, so a caller without a session gets the login
    // error even for id 0.
    if (id == 0) return Fail(service::ErrTimedServiceTableIDRequired);
    return d_.tables->GetByID(id);
}

Status TimedServiceTableController::Create(const TimedServiceTableSaveRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // The caller gets a bare Status, so whoever needs the new row's ID has to list for it.
    TL_TRY(d_.tables->Create(req.Name, req.Remark));
    Changed();
    return Ok();
}

Status TimedServiceTableController::Update(const TimedServiceTableUpdateRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.tables->Update(req.ID, req.Name, req.Remark));
    Changed();
    return Ok();
}

Status TimedServiceTableController::Reorder(const TimedServiceTableReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // IDs is an optional; the dereference holds because Validate has already refused a missing
    // list by its required rule.
    TL_CHECK(d_.tables->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status TimedServiceTableController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    if (id == 0) return Fail(service::ErrTimedServiceTableIDRequired);
    TL_CHECK(d_.tables->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<TimedServiceTableController> NewTimedServiceTable(TimedServiceTableDeps deps) {
    return std::make_shared<TimedServiceTableController>(std::move(deps));
}

platform::shell::BoundService BindTimedServiceTable(std::shared_ptr<TimedServiceTableController> c) {
    platform::shell::BoundService s("TimedServiceTable");
    BindMethod(s, "List", c, &TimedServiceTableController::List);
    BindMethod(s, "Get", c, &TimedServiceTableController::Get);
    BindMethod(s, "Create", c, &TimedServiceTableController::Create);
    BindMethod(s, "Update", c, &TimedServiceTableController::Update);
    BindMethod(s, "Reorder", c, &TimedServiceTableController::Reorder);
    BindMethod(s, "Delete", c, &TimedServiceTableController::Delete);
    return s;
}

}  // namespace tellam::controller
