#pragma once

// The requests and answers of the bound service "CommissionPreset".

#include <chrono>
#include <cstdint>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::controller {

struct CommissionPresetCreateRequest {
    std::string Type;
    int64_t Value = 0;  // fen or basis points, by type

    static constexpr auto Schema() {
        using R = CommissionPresetCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPresetCreateRequest",
                            v::Field("Type", &R::Type, "type", "required,oneof=fixed ratio", "预设类型"),
                            v::Field("Value", &R::Value, "value", "required", "预设值"));
    }
};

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

struct CommissionPresetResponse {
    uint64_t ID = 0;
    std::string Type;
    int64_t Value = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    static constexpr auto Schema() {
        using R = CommissionPresetResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPresetResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Type", &R::Type, "type"), v::Field("Value", &R::Value, "value"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

}  // namespace tellam::controller
