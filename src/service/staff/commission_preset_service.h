#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/error.h"
#include "model/commission_preset.h"
#include "repository/staff/commission_preset_repository.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

inline constexpr int64_t kMaxCommissionPresetsPerType = 20;

inline const Error ErrCommissionPresetTypeInvalid = Error::New("提成预设类型无效");
inline const Error ErrFixedPresetRange = Error::New("固定金额预设需在 0.01 元至 10 万元之间");
inline const Error ErrRatioPresetRange = Error::New("固定比例预设需在 0.01% 至 100% 之间");
inline const Error ErrCommissionPresetExists = Error::New("该预设值已存在");
// Carries the limit: "每类最多 20 个预设".
inline const Error ErrCommissionPresetLimit = Error::New("每类最多 20 个预设");
inline const Error ErrCommissionPresetNotFound = Error::New("提成预设不存在");

// The quick choices offered when a commission is set: fixed amounts in fen
// and ratios in basis points, at most 20 of each. They are only offered:
// commissions already recorded keep their values whatever happens here.
class CommissionPresetService {
public:
    explicit CommissionPresetService(std::shared_ptr<repository::CommissionPresetRepository> repo)
        : repo_(std::move(repo)) {}

    // Fixed amounts first, each type by value.
    [[nodiscard]] Result<std::vector<CommissionPresetResponse>> List() const;
    [[nodiscard]] Result<model::CommissionPreset> Create(const CommissionPresetCreateRequest& in) const;
    // Only the value changes; it is checked against the stored type.
    [[nodiscard]] Status Update(uint64_t id, int64_t value) const;
    [[nodiscard]] Status Delete(uint64_t id) const;

private:
    std::shared_ptr<repository::CommissionPresetRepository> repo_;
};

std::shared_ptr<CommissionPresetService> NewCommissionPresetService(
    std::shared_ptr<repository::CommissionPresetRepository> repo);

}  // namespace tellam::service
