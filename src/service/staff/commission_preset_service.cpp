#include "service/staff/commission_preset_service.h"

#include <fmt/format.h>

#include "platform/sql/errors.h"

namespace tellam::service {

using model::CommissionPreset;
using model::CommissionPresetType;

namespace {

Status CheckRange(const CommissionPresetType& type, int64_t value) {
    if (type == CommissionPresetType::kFixed) {
        if (value < 1 || value > 10000000) return Fail(ErrFixedPresetRange);
        return Ok();
    }
    if (type == CommissionPresetType::kRatio) {
        if (value < 1 || value > 10000) return Fail(ErrRatioPresetRange);
        return Ok();
    }
    return Fail(ErrCommissionPresetTypeInvalid);
}

// Two windows may add or change to the same value at once; both pass the
// check before either writes, and the unique index refuses the second. That
// refusal is the same fact the check reports, so it reads the same.
Status ValueClash(Status st) {
    if (!st && st.error().Is(platform::sql::ErrDuplicateKey)) return Fail(ErrCommissionPresetExists);
    return st;
}

}  // namespace

Result<std::vector<CommissionPresetResponse>> CommissionPresetService::List() const {
    auto presets = TL_TRY(repo_->List());
    std::vector<CommissionPresetResponse> out;
    out.reserve(presets.size());
    for (auto& p : presets) out.push_back({p.ID, std::move(p.Type), p.Value, p.CreatedAt, p.UpdatedAt});
    return out;
}

Result<CommissionPreset> CommissionPresetService::Create(const CommissionPresetCreateRequest& in) const {
    TL_CHECK(CheckRange(in.Type, in.Value));
    if (TL_TRY(repo_->FindByTypeValue(in.Type, in.Value))) return Fail(ErrCommissionPresetExists);
    if (TL_TRY(repo_->CountByType(in.Type)) >= kMaxCommissionPresetsPerType) {
        return Fail(Error::WithCause(fmt::format("每类最多 {} 个预设", kMaxCommissionPresetsPerType),
                                     ErrCommissionPresetLimit));
    }
    CommissionPreset p;
    p.Type = in.Type;
    p.Value = in.Value;
    TL_CHECK(ValueClash(repo_->Create(p)));
    return p;
}

Status CommissionPresetService::Update(uint64_t id, int64_t value) const {
    auto stored = TL_TRY(repo_->FindByID(id));
    if (!stored) return Fail(ErrCommissionPresetNotFound);
    TL_CHECK(CheckRange(stored->Type, value));
    auto same = TL_TRY(repo_->FindByTypeValue(stored->Type, value));
    if (same && same->ID != id) return Fail(ErrCommissionPresetExists);
    // Nothing to write. MySQL would count such an update as 0 rows changed
    // within the same second, which must not read as a missing preset.
    if (stored->Value == value) return Ok();
    auto changed = repo_->UpdateValue(id, value);
    if (!changed) return ValueClash(Fail(changed.error()));
    if (*changed == 0) return Fail(ErrCommissionPresetNotFound);
    return Ok();
}

Status CommissionPresetService::Delete(uint64_t id) const {
    if (!TL_TRY(repo_->FindByID(id))) return Fail(ErrCommissionPresetNotFound);
    if (TL_TRY(repo_->Delete(id)) == 0) return Fail(ErrCommissionPresetNotFound);
    return Ok();
}

std::shared_ptr<CommissionPresetService> NewCommissionPresetService(
    std::shared_ptr<repository::CommissionPresetRepository> repo) {
    return std::make_shared<CommissionPresetService>(std::move(repo));
}

}  // namespace tellam::service
