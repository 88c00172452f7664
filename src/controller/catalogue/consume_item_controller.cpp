/*
 * Guards the catalogue service: each call checks the account, then the request, and only then
 * reaches the service. The first failure ends the call with its error. Writes need a manager and,
 * once stored, emit a change event; reads need only a login and emit nothing. The controller holds
 * no state besides its dependencies, and BindConsumeItem exposes its methods to the pages.
 */
#include "controller/catalogue/consume_item_controller.h"

#include "base/text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;

namespace {

constexpr const char* kChanged = "consume-item-changed";

// The request's texts without surrounding blanks. The rules ran on the text
// as typed; they run again on the trimmed one, so a name of blanks only is
// refused as missing instead of being stored empty.
template <class R>
Status TrimAndRecheck(R& req, const infra::validator::Validator& validator) {
    // Changed in place, so the caller goes on to store the trimmed texts.
    req.Name = TrimSpace(req.Name);
    req.ColorKey = TrimSpace(req.ColorKey);
    req.Remark = TrimSpace(req.Remark);
    return validator.Validate(req);
}

}  // namespace

ConsumeItemController::ConsumeItemController(ConsumeItemDeps deps) : d_(std::move(deps)) {}

void ConsumeItemController::Changed() const {
    // Events may be null, in which case writes still succeed, only unannounced.
    if (d_.events) d_.events->Emit(kChanged, true);
}

Result<ConsumeItemListResponse> ConsumeItemController::List(ConsumeItemListRequest req) const {
    // Checked before the request, so a caller who isn't logged in learns nothing about its fields.
    TL_TRY(d_.guard->RequireLogin());
    // A page size without a page number means the first page: {0, 2} becomes {1, 2}. With both at
    // 0 the request is left as it is, which lists everything.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.items->List(req);
}

Result<ConsumeItemResponse> ConsumeItemController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(service::ErrConsumeItemIDRequired);
    return d_.items->GetByID(id);
}

Result<std::vector<uint64_t>> ConsumeItemController::OrderForMember(uint64_t memberID) const {
    TL_TRY(d_.guard->RequireLogin());
    if (memberID == 0) return Fail(ErrMemberIDRequired);
    return d_.items->OrderForMember(memberID);
}

Status ConsumeItemController::Create(ConsumeItemCreateRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(TrimAndRecheck(req, *d_.validator));
    TL_CHECK(d_.items->Create(req));
    // Reached only when the service succeeded, since TL_CHECK returns early. A refused write emits
    // no event.
    Changed();
    return Ok();
}

Status ConsumeItemController::Update(ConsumeItemUpdateRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(TrimAndRecheck(req, *d_.validator));
    TL_CHECK(d_.items->Update(req.ID, req));
    Changed();
    return Ok();
}

Status ConsumeItemController::Reorder(const ConsumeItemReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // IDs is an optional, and validation refuses a request without it, so it must not be
    // dereferenced before Validate has passed.
    TL_CHECK(d_.items->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status ConsumeItemController::SetEnabled(const ConsumeItemSetEnabledRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.items->SetEnabled(req.ID, req.Enabled));
    Changed();
    return Ok();
}

Status ConsumeItemController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    // A bare id has no schema to validate it, so zero is refused by hand, after the manager check.
    if (id == 0) return Fail(ErrConsumeItemDeleteIDRequired);
    TL_CHECK(d_.items->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<ConsumeItemController> NewConsumeItemController(ConsumeItemDeps deps) {
    return std::make_shared<ConsumeItemController>(std::move(deps));
}

platform::shell::BoundService BindConsumeItem(std::shared_ptr<ConsumeItemController> c) {
    // Each binding keeps its own shared pointer to the controller, so the service may outlive the
    // caller's. The name is also part of the text of argument errors.
    platform::shell::BoundService s("ConsumeItem");
    BindMethod(s, "List", c, &ConsumeItemController::List);
    BindMethod(s, "Get", c, &ConsumeItemController::Get);
    BindMethod(s, "OrderForMember", c, &ConsumeItemController::OrderForMember);
    BindMethod(s, "Create", c, &ConsumeItemController::Create);
    BindMethod(s, "Update", c, &ConsumeItemController::Update);
    BindMethod(s, "Reorder", c, &ConsumeItemController::Reorder);
    BindMethod(s, "SetEnabled", c, &ConsumeItemController::SetEnabled);
    BindMethod(s, "Delete", c, &ConsumeItemController::Delete);
    return s;
}

}  // namespace tellam::controller
