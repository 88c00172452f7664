#include "infra/config/keys.h"
#include "service/recharge/recharge_service.h"

namespace tellam::service {

Result<repository::RechargePage> RechargeService::List(const RechargeListQuery& q) const {
    return d_.recharges->List(q);
}

Result<std::optional<std::vector<model::GiftGrant>>> RechargeService::GiftItems(uint64_t rechargeID) const {
    using Grants = std::optional<std::vector<model::GiftGrant>>;
    // The switch is read at every call: turned off, a recharge shows no
    // gifts, though its stored grants stay.
    if (!d_.config || !d_.config->Get(infra::config::keys::PosGiftItemEnabled)) return Grants();
    if (rechargeID == 0) return Grants(std::vector<model::GiftGrant>());
    return Grants(TL_TRY(d_.gifts->ListByRechargeID(rechargeID)));
}

}  // namespace tellam::service
