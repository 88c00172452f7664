/*
 * Maps the commission presets to their table and to JSON through one layout built on first use.
 */
#include "model/commission_preset.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<CommissionPreset>;

const RecordLayout<CommissionPreset>& CommissionPreset::Layout() {
    static const RecordLayout<CommissionPreset> layout = [] {
        RecordLayout<CommissionPreset> s("commission_presets");
        // The type is part of the unique key, because the same number means different things:
        // fixed 500 is 5.00 yuan and ratio 500 is 5%, so both may exist. A second fixed 500 is
        // refused.
        s.Id(&CommissionPreset::ID)
            .CreatedAt(&CommissionPreset::CreatedAt)
            .UpdatedAt(&CommissionPreset::UpdatedAt)
            .Col(&CommissionPreset::Type, "type", Varchar(20).NotNull().Comment("预设类型(fixed/ratio)"))
            .Col(&CommissionPreset::Value, "value", Int64().NotNull().Comment("预设值(分/万分比)"))
            .Unique("udx_commission_preset", {"type", "value"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const CommissionPreset& r) { j = CommissionPreset::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, CommissionPreset& r) { CommissionPreset::Layout().FromJson(j, r); }

}  // namespace tellam::model
