#pragma once

// The answers of the bound service "ConsumeItem", declared once: the
// catalogue service returns them and the pages read them as they are.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/consume_item.h"

namespace tellam::service {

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
