/*
 * Reads and writes commission presets through the shared database handle. Reads go through the
 * generic record helpers, while changes to a row and removals are plain statements that report how
 * many rows they touched. A missing preset is a successful, empty result and not an error, so
 * callers must test both layers.
 */
#include "repository/staff/commission_preset_repository.h"

#include "model/record_store.h"

namespace tellam::repository {

using model::CommissionPreset;
using model::CommissionPresetType;

// The two empty arguments stand for no condition and no bound values. Type sorts first because a
// fixed amount and a ratio cannot be compared by value.
Result<std::vector<CommissionPreset>> CommissionPresetRepository::List() const {
    return model::Select<CommissionPreset>(*db_, {}, {}, "ORDER BY `type` ASC, `value` ASC");
}

Result<std::vector<CommissionPreset>> CommissionPresetRepository::ListByType(const CommissionPresetType& type) const {
    return model::Select<CommissionPreset>(*db_, "`type` = ?", {type.str()}, "ORDER BY `value` ASC");
}

Result<std::optional<CommissionPreset>> CommissionPresetRepository::FindByID(uint64_t id) const {
    return model::FindByID<CommissionPreset>(*db_, id);
}

Result<std::optional<CommissionPreset>> CommissionPresetRepository::FindByTypeValue(const CommissionPresetType& type,
                                                                                    int64_t value) const {
    auto rows = TL_TRY(model::Select<CommissionPreset>(*db_, "`type` = ? AND `value` = ?", {type.str(), value},
                                                       "ORDER BY `id` LIMIT 1"));
    // Not found is an empty optional inside a success; a failed query has already left through
    // TL_TRY.
    if (rows.empty()) return std::optional<CommissionPreset>();
    return std::optional<CommissionPreset>(std::move(rows.front()));
}

Result<int64_t> CommissionPresetRepository::CountByType(const CommissionPresetType& type) const {
    return model::Count<CommissionPreset>(*db_, "`type` = ?", {type.str()});
}

Status CommissionPresetRepository::Create(CommissionPreset& preset) const {
    return model::Insert(*db_, preset, clock_.Now());
}

// A plain statement has to stamp `updated_at` itself. The result is 0 when no preset has the id.
Result<int64_t> CommissionPresetRepository::UpdateValue(uint64_t id, int64_t value) const {
    auto res = TL_TRY(db_->Exec("UPDATE `commission_presets` SET `value` = ?, `updated_at` = ? WHERE `id` = ?",
                                {value, clock_.Now(), id}));
    return res.changed;
}

Result<int64_t> CommissionPresetRepository::Delete(uint64_t id) const {
    auto res = TL_TRY(db_->Exec("DELETE FROM `commission_presets` WHERE `id` = ?", {id}));
    return res.changed;
}

// The repository shares ownership of the database but keeps only a reference to the clock, so the
// clock must outlive it.
std::shared_ptr<CommissionPresetRepository> NewCommissionPresetRepository(std::shared_ptr<platform::sql::DB> db,
                                                                          const base::Clock& clock) {
    return std::make_shared<CommissionPresetRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
