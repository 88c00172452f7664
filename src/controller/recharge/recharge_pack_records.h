#pragma once

// The requests of the bound service "RechargePack", declared once; amounts
// are fen. Its answers are the service's (service/recharge/recharge_records.h),
// and so are the list's page (service::RechargePackListQuery,
// "RechargePackListRequest") and a new pack (service::RechargePackInput,
// "RechargePackCreateRequest").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "service/recharge/recharge_pack_service.h"

namespace tellam::controller {

// An edit: the pack's id and the columns of a new pack.
struct RechargePackUpdateRequest : service::RechargePackInput {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = RechargePackUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackUpdateRequest", v::Field("ID", &R::ID, "id", "required", "充值套餐"),
                            v::Embed<service::RechargePackInput>("RechargePackInput"));
    }
};

struct RechargePackReorderRequest {
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = RechargePackReorderRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackReorderRequest",
                            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct RechargePackSetEnabledRequest {
    uint64_t ID = 0;
    bool Enabled = false;

    static constexpr auto Schema() {
        using R = RechargePackSetEnabledRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackSetEnabledRequest", v::Field("ID", &R::ID, "id", "required", "充值套餐"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

}  // namespace tellam::controller
