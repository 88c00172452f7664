#include "repository/recharge/recharge_repository.h"

namespace tellam::repository {

std::shared_ptr<RechargeRepository> NewRechargeRepository(std::shared_ptr<platform::sql::DB> db,
                                                          const base::Clock& clock) {
    return std::make_shared<RechargeRepository>(std::move(db), clock);
}

}  // namespace tellam::repository
