#pragma once

// The requests and answers of the bound service "MemberLevel", declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/member_level.h"

namespace tellam::controller {

namespace vd = infra::validator;

struct MemberLevelItem {
    uint64_t ID = 0;
    std::string Name;
    int64_t Discount = 0;
    std::string Desc;

    static constexpr auto Schema() {
        using R = MemberLevelItem;
        return vd::Record<R>("MemberLevelItem", vd::Field("ID", &R::ID, "id", "", "等级ID"),
                             vd::Field("Name", &R::Name, "name", "required,max=50", "名称"),
                             vd::Field("Discount", &R::Discount, "discount", "min=1,max=10000", "折扣"),
                             vd::Field("Desc", &R::Desc, "desc", "omitempty,max=255", "描述"));
    }
};

struct MemberLevelSaveRequest {
    std::optional<std::vector<MemberLevelItem>> Levels;

    static constexpr auto Schema() {
        using R = MemberLevelSaveRequest;
        return vd::Record<R>("MemberLevelSaveRequest",
                             vd::Field("Levels", &R::Levels, "levels", "required,min=1,max=20,dive", "等级列表"));
    }
};

struct MemberLevelResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};
    std::string Name;
    int64_t Discount = 0;
    std::string Desc;

    static MemberLevelResponse From(const model::MemberLevel& l) {
        return {l.ID, l.CreatedAt, l.UpdatedAt, l.Name, l.Discount, l.Desc};
    }

    static constexpr auto Schema() {
        using R = MemberLevelResponse;
        return vd::Record<R>("MemberLevelResponse", vd::Field("ID", &R::ID, "id"),
                             vd::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                             vd::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"), vd::Field("Name", &R::Name, "name"),
                             vd::Field("Discount", &R::Discount, "discount"), vd::Field("Desc", &R::Desc, "desc"));
    }
};

struct MemberLevelSaveResponse {
    std::vector<MemberLevelResponse> Levels;
    std::vector<std::string> Warnings;

    static constexpr auto Schema() {
        using R = MemberLevelSaveResponse;
        return vd::Record<R>("MemberLevelSaveResponse", vd::Field("Levels", &R::Levels, "levels"),
                             vd::Field("Warnings", &R::Warnings, "warnings"));
    }
};

}  // namespace tellam::controller
