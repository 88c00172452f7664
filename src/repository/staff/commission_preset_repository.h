#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "model/commission_preset.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// The queries over `commission_presets`. A preset is removed for good; the
// pair of type and value is unique.
class CommissionPresetRepository {
public:
    CommissionPresetRepository(std::shared_ptr<platform::sql::DB> db, const base::Clock& clock)
        : db_(std::move(db)), clock_(clock) {}

    // Every preset, all fixed amounts before all ratios, each type by value.
    [[nodiscard]] Result<std::vector<model::CommissionPreset>> List() const;
    // The presets of one type by value.
    [[nodiscard]] Result<std::vector<model::CommissionPreset>> ListByType(
        const model::CommissionPresetType& type) const;
    [[nodiscard]] Result<std::optional<model::CommissionPreset>> FindByID(uint64_t id) const;
    [[nodiscard]] Result<std::optional<model::CommissionPreset>> FindByTypeValue(
        const model::CommissionPresetType& type, int64_t value) const;
    [[nodiscard]] Result<int64_t> CountByType(const model::CommissionPresetType& type) const;
    [[nodiscard]] Status Create(model::CommissionPreset& preset) const;
    // The number of rows changed.
    [[nodiscard]] Result<int64_t> UpdateValue(uint64_t id, int64_t value) const;
    // The number of rows removed.
    [[nodiscard]] Result<int64_t> Delete(uint64_t id) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
    const base::Clock& clock_;
};

std::shared_ptr<CommissionPresetRepository> NewCommissionPresetRepository(
    std::shared_ptr<platform::sql::DB> db, const base::Clock& clock);

}  // namespace tellam::repository
