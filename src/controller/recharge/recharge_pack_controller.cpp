/*
 * Gives the pages the recharge packs: any login may list and read them, while the methods that
 * change them need a manager. Each change runs the same way, from the access check through
 * validation to the service, and announces itself only after the service has succeeded. A failing
 * step returns its error at once, so a refused change emits nothing.
 */
#include "controller/recharge/recharge_pack_controller.h"

#include "base/text.h"
#include "base/time_text.h"
#include "controller/binding.h"

namespace tellam::controller {

using base::TrimSpace;

namespace {

constexpr const char* kChanged = "recharge-pack-changed";

// The request's texts without surrounding blanks. The rules ran on the text
// as typed; they run again on the trimmed one, so a name of blanks only is
// refused as missing instead of being stored empty.
template <class R>
Status TrimAndRecheck(R& req, const infra::validator::Validator& validator) {
    // Changes the caller's request in place, so what goes to the service afterwards is the trimmed
    // text.
    req.Name = TrimSpace(req.Name);
    req.Remark = TrimSpace(req.Remark);
    return validator.Validate(req);
}

}  // namespace

void RechargePackController::Changed() const {
    // Events are optional here; without them a change is stored but not announced.
    if (d_.events) d_.events->Emit(kChanged, true);
}

Result<service::RechargePackListResponse> RechargePackController::List(service::RechargePackListQuery req) const {
    TL_TRY(d_.guard->RequireLogin());
    // Page 0 becomes 1 only when a page size is given: size 20 alone asks for the first 20. With
    // both at 0 the query goes on unchanged.
    if (req.Page == 0 && req.PageSize > 0) req.Page = 1;
    TL_CHECK(d_.validator->Validate(req));
    return d_.packs->List(req);
}

Result<model::RechargePack> RechargePackController::Get(uint64_t id) const {
    TL_TRY(d_.guard->RequireLogin());
    if (id == 0) return Fail(service::ErrRechargePackIDRequired);
    return d_.packs->GetByID(id);
}

Status RechargePackController::Create(service::RechargePackInput req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // Comes after the check of the typed text, so both forms of the name and remark have to
    // satisfy the rules.
    TL_CHECK(TrimAndRecheck(req, *d_.validator));
    TL_CHECK(d_.packs->Create(req));
    Changed();
    return Ok();
}

Status RechargePackController::Update(RechargePackUpdateRequest req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(TrimAndRecheck(req, *d_.validator));
    // The request serves twice, for the id of the pack and as its new content.
    TL_CHECK(d_.packs->Update(req.ID, req));
    Changed();
    return Ok();
}

Status RechargePackController::Reorder(const RechargePackReorderRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    // IDs is dereferenced without a test of its own, so the validation has to stay ahead of this
    // line.
    TL_CHECK(d_.packs->Reorder(*req.IDs));
    Changed();
    return Ok();
}

Status RechargePackController::SetEnabled(const RechargePackSetEnabledRequest& req) const {
    TL_TRY(d_.guard->RequireManager());
    TL_CHECK(d_.validator->Validate(req));
    TL_CHECK(d_.packs->SetEnabled(req.ID, req.Enabled));
    Changed();
    return Ok();
}

Status RechargePackController::Delete(uint64_t id) const {
    TL_TRY(d_.guard->RequireManager());
    // A bare id does not go through the validator, hence the explicit test for 0.
    if (id == 0) return Fail(service::ErrRechargePackIDRequired);
    TL_CHECK(d_.packs->Delete(id));
    Changed();
    return Ok();
}

std::shared_ptr<RechargePackController> NewRechargePack(RechargePackDeps deps) {
    return std::make_shared<RechargePackController>(std::move(deps));
}

platform::shell::BoundService BindRechargePack(std::shared_ptr<RechargePackController> c) {
    platform::shell::BoundService s("RechargePack");
    BindMethod(s, "List", c, &RechargePackController::List);
    BindMethod(s, "Get", c, &RechargePackController::Get);
    BindMethod(s, "Create", c, &RechargePackController::Create);
    BindMethod(s, "Update", c, &RechargePackController::Update);
    BindMethod(s, "Reorder", c, &RechargePackController::Reorder);
    BindMethod(s, "SetEnabled", c, &RechargePackController::SetEnabled);
    BindMethod(s, "Delete", c, &RechargePackController::Delete);
    return s;
}

}  // namespace tellam::controller
