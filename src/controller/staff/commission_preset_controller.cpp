/*
 * Puts the account check and the request rules in front of the preset service. Each call asks for
 * a manager first, then checks its request or id if it has one, and then hands over to the
 * service. The first step that fails ends the call with its error, so a refused call never reaches
 * the service.
 */
#include "controller/staff/commission_preset_controller.h"

#include "controller/binding.h"

namespace tellam::controller {

Result<std::vector<service::CommissionPresetResponse>> CommissionPresetController::List() const {
    TL_TRY(guard_->RequireManager());
    return presets_->List();
}

Status CommissionPresetController::Create(const service::CommissionPresetCreateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // The caller learns of success or failure alone; nothing of the new preset goes back.
    TL_TRY(presets_->Create(req));
    return Ok();
}

Status CommissionPresetController::Update(const CommissionPresetUpdateRequest& req) const {
    TL_TRY(guard_->RequireManager());
    TL_CHECK(validator_->Validate(req));
    // Just the id and the value go on, so an update cannot change a preset's type.
    return presets_->Update(req.ID, req.Value);
}

Status CommissionPresetController::Delete(uint64_t id) const {
    TL_TRY(guard_->RequireManager());
    // A bare id has no record to validate, so zero is refused by hand.
    if (id == 0) return Fail(ErrCommissionPresetIDRequired);
    return presets_->Delete(id);
}

std::shared_ptr<CommissionPresetController> NewCommissionPresetController(
    std::shared_ptr<service::CommissionPresetService> presets, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator) {
    return std::make_shared<CommissionPresetController>(std::move(presets), std::move(guard), std::move(validator));
}

platform::shell::BoundService BindCommissionPreset(std::shared_ptr<CommissionPresetController> c) {
    platform::shell::BoundService s("CommissionPreset");
    BindMethod(s, "List", c, &CommissionPresetController::List);
    BindMethod(s, "Create", c, &CommissionPresetController::Create);
    BindMethod(s, "Update", c, &CommissionPresetController::Update);
    BindMethod(s, "Delete", c, &CommissionPresetController::Delete);
    return s;
}

}  // namespace tellam::controller
