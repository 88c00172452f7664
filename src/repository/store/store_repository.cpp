/*
 * Reads and rewrites one row of `stores`, the one whose id is fixed below, through a shared
 * database handle. Both updates take `updated_at` from the clock, and their Ok means that the
 * statement ran, not that a row was there to change.
 */
#include "repository/store/store_repository.h"

#include <chrono>

#include "model/record_store.h"

namespace tellam::repository {

using model::Store;

namespace {
constexpr uint64_t kStoreID = 1;
}  // namespace

Result<std::optional<Store>> StoreRepository::Get() const { return model::FindByID<Store>(*db_, kStoreID); }

Status StoreRepository::Update(const StoreUpdate& u) const {
    // The values stand in the order of the `?` marks, so a new column must enter both lists at the
    // same place.
    platform::sql::Args args{u.Name, u.Address, u.Phone, u.Remark, clock_.Now(), kStoreID};
    TL_TRY(db_->Exec("UPDATE `stores` SET `name` = ?, `address` = ?, `phone` = ?, `remark` = ?, `updated_at` = ? "
                     "WHERE `id` = ?",
                     args));
    return Ok();
}

Status StoreRepository::UpdateLogo(std::string_view fileName) const {
    platform::sql::Args args{fileName, clock_.Now(), kStoreID};
    TL_TRY(db_->Exec("UPDATE `stores` SET `logo` = ?, `updated_at` = ? WHERE `id` = ?", args));
    return Ok();
}

std::shared_ptr<StoreRepository> NewStoreRepository(std::shared_ptr<platform::sql::DB> db,
                                                    const base::Clock& clock) {
    return std::make_shared<StoreRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
