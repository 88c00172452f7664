#include "model/commission_preset.h"

namespace tellam::model {

const RecordSpec<CommissionPreset>& CommissionPreset::Spec() {
    static const RecordSpec<CommissionPreset> spec = [] {
        RecordSpec<CommissionPreset> s("commission_presets");
        s.Id(&CommissionPreset::ID)
            .CreatedAt(&CommissionPreset::CreatedAt)
            .UpdatedAt(&CommissionPreset::UpdatedAt)
            .Col(&CommissionPreset::Type, "type", Varchar(20).NotNull().Comment("预设类型(fixed/ratio)"))
            .Col(&CommissionPreset::Value, "value", Int64().NotNull().Comment("预设值(分/万分比)"))
            .Unique("udx_commission_preset", {"type", "value"});
        return s;
    }();
    return spec;
}

void to_json(nlohmann::json& j, const CommissionPreset& r) { j = CommissionPreset::Spec().ToJson(r); }
void from_json(const nlohmann::json& j, CommissionPreset& r) { CommissionPreset::Spec().FromJson(j, r); }

}  // namespace tellam::model
