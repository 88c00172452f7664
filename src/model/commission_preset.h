/*
 * Declares a commission preset, a type with its value, and the layout and JSON conversions that
 * carry it.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/enums.h"
#include "model/record_layout.h"

namespace tellam::model {

// 录入提成时可选的预设值；同一类型与数值只有一行。
struct CommissionPreset {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    TimePoint UpdatedAt{};
    model::CommissionPresetType Type;
    // The unit follows Type: 1500 is 15.00 yuan for a fixed preset and 15% (1500 of 10000) for a
    // ratio.
    int64_t Value = 0;

    static const RecordLayout<CommissionPreset>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const CommissionPreset& r);
void from_json(const nlohmann::json& j, CommissionPreset& r);

}  // namespace tellam::model
