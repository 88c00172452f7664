#include "repository/recharge/recharge_pack_repository.h"

#include "model/record_store.h"

namespace tellam::repository {

using model::RechargePack;

Result<std::optional<RechargePack>> RechargePackRepository::FindByID(uint64_t id) const {
    return model::FindByID<RechargePack>(*db_, id);
}

std::shared_ptr<RechargePackRepository> NewRechargePackRepository(std::shared_ptr<platform::sql::DB> db,
                                                                  const base::Clock& clock) {
    return std::make_shared<RechargePackRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
