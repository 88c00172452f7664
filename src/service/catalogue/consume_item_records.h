#pragma once

// The answers of the bound service "ConsumeItem" and the requests the
// catalogue service takes as they are, declared once: the service returns
// the answers and the pages read them as they are.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/consume_item.h"
#include "repository/catalogue/consume_item_repository.h"

namespace tellam::service {

// The catalogue read's filters, as the page sends them: page 0 with a page
// size is the first page, page size 0 every item.
struct ConsumeItemListRequest : repository::ConsumeItemQuery {
    static constexpr auto Schema() {
        using R = ConsumeItemListRequest;
        namespace v = infra::validator;
        return v::Record<R>("ConsumeItemListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Enabled", &R::Enabled, "enabled", "", "是否启用"));
    }
};

// What an operator gives for a new item, and for an edited one after its
// id. Prices are fen; a member price of 0 stands for the walk-in price.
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

struct ConsumeItemResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    int64_t NormalPrice = 0;
    int64_t MemberPrice = 0;
    int64_t Sort = 0;
    bool Enabled = true;
    std::string ColorKey;
    std::string Remark;
    std::string NamePinyin;
    std::string NameInitial;

    static ConsumeItemResponse Of(const model::ConsumeItem& item);

    static constexpr auto Schema() {
        using R = ConsumeItemResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "ConsumeItemResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), v::Field("Name", &R::Name, "name"),
            v::Field("NormalPrice", &R::NormalPrice, "normalPrice"),
            v::Field("MemberPrice", &R::MemberPrice, "memberPrice"), v::Field("Sort", &R::Sort, "sort"),
            v::Field("Enabled", &R::Enabled, "enabled"), v::Field("ColorKey", &R::ColorKey, "colorKey"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("NamePinyin", &R::NamePinyin, "namePinyin"),
            v::Field("NameInitial", &R::NameInitial, "nameInitial"));
    }
};

struct ConsumeItemListResponse {
    int64_t Total = 0;
    std::vector<ConsumeItemResponse> List;

    static constexpr auto Schema() {
        using R = ConsumeItemListResponse;
        namespace v = infra::validator;
        return v::Record<R>("ConsumeItemListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::service
