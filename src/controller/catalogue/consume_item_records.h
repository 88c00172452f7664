#pragma once

// The requests of the bound services "ConsumeItem" and "ConsumeItemPicker",
// declared once; their answers are the catalogue service's
// (service/catalogue/consume_item_records.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "service/catalogue/consume_item_records.h"

namespace tellam::controller {

struct ConsumeItemListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every item
    std::optional<bool> Enabled;

    static constexpr auto Schema() {
        using R = ConsumeItemListRequest;
        namespace v = infra::validator;
        return v::Record<R>("ConsumeItemListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

// Prices are fen. A member price of 0 stands for the walk-in price.
struct ConsumeItemCreateRequest {
    std::string Name;
    int64_t NormalPrice = 0;
    int64_t MemberPrice = 0;
    int64_t Sort = 0;
    std::string ColorKey;
    std::string Remark;

    static constexpr auto Schema() {
        using R = ConsumeItemCreateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "ConsumeItemCreateRequest", v::Field("Name", &R::Name, "name", "required,max=100", "名称"),
            v::Field("NormalPrice", &R::NormalPrice, "normalPrice", "required,min=1,max=10000000", "散客价"),
            v::Field("MemberPrice", &R::MemberPrice, "memberPrice", "omitempty,min=1,max=10000000", "会员价"),
            v::Field("Sort", &R::Sort, "sort", "min=0", "排序号"),
            v::Field("ColorKey", &R::ColorKey, "colorKey", "omitempty,max=32,alphanum", "卡片背景色"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct ConsumeItemUpdateRequest {
    uint64_t ID = 0;
    std::string Name;
    int64_t NormalPrice = 0;
    int64_t MemberPrice = 0;
    int64_t Sort = 0;
    std::string ColorKey;
    std::string Remark;

    static constexpr auto Schema() {
        using R = ConsumeItemUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "ConsumeItemUpdateRequest", v::Field("ID", &R::ID, "id", "required", "消费项目"),
            v::Field("Name", &R::Name, "name", "required,max=100", "名称"),
            v::Field("NormalPrice", &R::NormalPrice, "normalPrice", "required,min=1,max=10000000", "散客价"),
            v::Field("MemberPrice", &R::MemberPrice, "memberPrice", "omitempty,min=1,max=10000000", "会员价"),
            v::Field("Sort", &R::Sort, "sort", "min=0", "排序号"),
            v::Field("ColorKey", &R::ColorKey, "colorKey", "omitempty,max=32,alphanum", "卡片背景色"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct ConsumeItemReorderRequest {
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = ConsumeItemReorderRequest;
        namespace v = infra::validator;
        return v::Record<R>("ConsumeItemReorderRequest",
                            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct ConsumeItemSetEnabledRequest {
    uint64_t ID = 0;
    bool Enabled = false;

    static constexpr auto Schema() {
        using R = ConsumeItemSetEnabledRequest;
        namespace v = infra::validator;
        return v::Record<R>("ConsumeItemSetEnabledRequest", v::Field("ID", &R::ID, "id", "required", "消费项目"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

struct ConsumeItemPickerOpenRequest {
    std::string RequestID;
    std::string Opener;
    uint64_t MemberID = 0;  // 0: no member
    std::vector<uint64_t> ItemIDs;

    static constexpr auto Schema() {
        using R = ConsumeItemPickerOpenRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "ConsumeItemPickerOpenRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "选择请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("MemberID", &R::MemberID, "memberId", "", "会员"),
            v::Field("ItemIDs", &R::ItemIDs, "itemIds", "dive,min=1", "已选项目"));
    }
};

using service::ConsumeItemListResponse;
using service::ConsumeItemResponse;

}  // namespace tellam::controller
