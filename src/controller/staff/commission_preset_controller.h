/*
 * Declares the manager-only entry point to the commission presets, together with its factory and
 * its binding to the window shell. The controller keeps no data of its own: it holds shared
 * pointers to the service, the guard and the validator, and its calls pass through them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "controller/guard.h"
#include "controller/staff/commission_preset_records.h"
#include "infra/validator/validator.h"
#include "platform/shell/bound_service.h"
#include "service/staff/commission_preset_service.h"

namespace tellam::controller {

// Inline gives all sources that include this header the same object, which a comparison by
// identity relies on.
inline const Error ErrCommissionPresetIDRequired = Error::New("预设 ID 不能为空");

// The bound service "CommissionPreset": the preset screen. Managers only,
// reading included; the commission windows get the values through the
// commission settings, which are managers only as well.
class CommissionPresetController {
public:
    CommissionPresetController(std::shared_ptr<service::CommissionPresetService> presets,
                               std::shared_ptr<const Guard> guard,
                               std::shared_ptr<const infra::validator::Validator> validator)
        : presets_(std::move(presets)), guard_(std::move(guard)), validator_(std::move(validator)) {}

    // Const covers the pointers alone: the writes below still change presets through the service.
    [[nodiscard]] Result<std::vector<service::CommissionPresetResponse>> List() const;
    [[nodiscard]] Status Create(const service::CommissionPresetCreateRequest& req) const;
    [[nodiscard]] Status Update(const CommissionPresetUpdateRequest& req) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    // Shared ownership keeps the service alive as long as this controller is, whoever else lets go
    // of it.
    std::shared_ptr<service::CommissionPresetService> presets_;
    std::shared_ptr<const Guard> guard_;
    std::shared_ptr<const infra::validator::Validator> validator_;
};

std::shared_ptr<CommissionPresetController> NewCommissionPresetController(
    std::shared_ptr<service::CommissionPresetService> presets, std::shared_ptr<const Guard> guard,
    std::shared_ptr<const infra::validator::Validator> validator);

platform::shell::BoundService BindCommissionPreset(std::shared_ptr<CommissionPresetController> c);

}  // namespace tellam::controller
