#pragma once

// The request of the bound service "MemberLevel", declared once; its answers
// are the level service's (service/member/member_records.h).

#include <optional>
#include <vector>

#include "infra/validator/schema.h"
#include "service/member/member_records.h"

namespace tellam::controller {

using service::MemberLevelItem;

struct MemberLevelSaveRequest {
    std::optional<std::vector<MemberLevelItem>> Levels;

    static constexpr auto Schema() {
        using R = MemberLevelSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("MemberLevelSaveRequest",
                            v::Field("Levels", &R::Levels, "levels", "required,min=1,max=20,dive", "等级列表"));
    }
};

}  // namespace tellam::controller
