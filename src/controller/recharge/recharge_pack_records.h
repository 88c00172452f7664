#pragma once

// The requests of the bound service "RechargePack", declared once; amounts
// are fen. Its answers are the service's (service/recharge/recharge_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

struct RechargePackListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every pack

    static constexpr auto Schema() {
        using R = RechargePackListRequest;
        namespace v = infra::validator;
        return v::Record<R>("RechargePackListRequest",
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"));
    }
};

struct RechargePackCreateRequest {
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = RechargePackCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargePackCreateRequest", v::Field("Name", &R::Name, "name", "required,max=100", "名称"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt", "required,min=1,max=10000000", "充值金额"),
            v::Field("GiftAmt", &R::GiftAmt, "giftAmt", "omitempty,min=0,max=10000000", "赠送金额"),
            v::Field("Sort", &R::Sort, "sort", "omitempty,min=0", "排序号"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct RechargePackUpdateRequest {
    uint64_t ID = 0;
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    int64_t Sort = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = RechargePackUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "RechargePackUpdateRequest", v::Field("ID", &R::ID, "id", "required", "充值套餐"),
            v::Field("Name", &R::Name, "name", "required,max=100", "名称"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt", "required,min=1,max=10000000", "充值金额"),
            v::Field("GiftAmt", &R::GiftAmt, "giftAmt", "omitempty,min=0,max=10000000", "赠送金额"),
            v::Field("Sort", &R::Sort, "sort", "omitempty,min=0", "排序号"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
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
