#include "infra/config/keys.h"
#include "service/recharge/recharge_service.h"

namespace tellam::service {

Result<RechargeListResponse> RechargeService::List(const RechargeListQuery& q) const {
    auto page = TL_TRY(d_.recharges->List(q));
    RechargeListResponse out;
    out.Total = page.Total;
    out.List.reserve(page.Rows.size());
    for (const auto& r : page.Rows) out.List.push_back(ToRechargeResponse(r));
    return out;
}

Result<RechargeResponse> RechargeService::Get(uint64_t id) const { return ToRechargeResponse(TL_TRY(GetByID(id))); }

Result<RechargeResponse> RechargeService::Detail(uint64_t id) const {
    RechargeResponse out = TL_TRY(Get(id));
    // The grants are extra: a recharge whose grants cannot be read is still
    // shown, with no list rather than an empty one.
    if (auto grants = GiftItems(id); grants) {
        out.GiftItems = GiftGrantResponses(grants->value_or(std::vector<model::GiftGrant>()));
    } else {
        d_.log->Warn("充值详情：读取赠送项目失败", {{"rechargeId", id}, {"error", grants.error()}});
    }
    return out;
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
