#pragma once

// The request of the bound service "CommissionPreset" that only the
// controller decodes; the rest are the service's (service/staff/staff_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "service/staff/staff_records.h"

namespace tellam::controller {

struct CommissionPresetUpdateRequest {
    uint64_t ID = 0;
    int64_t Value = 0;

    static constexpr auto Schema() {
        using R = CommissionPresetUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPresetUpdateRequest", v::Field("ID", &R::ID, "id", "required", "预设"),
                            v::Field("Value", &R::Value, "value", "required", "预设值"));
    }
};

}  // namespace tellam::controller
