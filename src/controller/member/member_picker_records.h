#pragma once

// The request of the bound service "MemberPicker", declared once.

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"

namespace tellam::controller {

struct MemberPickerOpenRequest {
    std::string RequestID;
    std::string Opener;
    uint64_t MemberID = 0;  // 0: the opener has no member yet

    static constexpr auto Schema() {
        using R = MemberPickerOpenRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "MemberPickerOpenRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "选择请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("MemberID", &R::MemberID, "memberId", "", "当前会员"));
    }
};

}  // namespace tellam::controller
