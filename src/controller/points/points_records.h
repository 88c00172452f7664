#pragma once

// The requests of the bound service "Points", declared once; its answers
// are the points service's (service/points/points_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/points/points_records.h"

namespace tellam::controller {

struct PointListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten rows
    uint64_t MemberID = 0;  // 0: every member
    model::PointType Type;  // empty: every type
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = PointListRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
                            v::Field("Type", &R::Type, "type", "omitempty,oneof", "类型"),
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD",
                                     "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct PointAddRequest {
    uint64_t MemberID = 0;
    int64_t Points = 0;
    std::string Reason;

    static constexpr auto Schema() {
        using R = PointAddRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointAddRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
                            v::Field("Points", &R::Points, "points", "required,min=1,max=1000000", "添加积分"),
                            v::Field("Reason", &R::Reason, "reason", "required,max=255", "添加原因"));
    }
};

struct PointDeductRequest {
    uint64_t MemberID = 0;
    int64_t Points = 0;
    std::string Reason;

    static constexpr auto Schema() {
        using R = PointDeductRequest;
        namespace v = infra::validator;
        return v::Record<R>("PointDeductRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
                            v::Field("Points", &R::Points, "points", "required,min=1,max=1000000", "扣除积分"),
                            v::Field("Reason", &R::Reason, "reason", "required,max=255", "扣除原因"));
    }
};

using service::PointAddResponse;
using service::PointAdminResponse;
using service::PointDeductResponse;
using service::PointListResponse;
using service::PointRecordResponse;

}  // namespace tellam::controller
