#pragma once

// The requests of the bound service "TimedService" that it decodes itself,
// declared once; its answers and the start form are the service's
// (service/timed/timed_service_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "model/enums.h"

namespace tellam::controller {

struct TimedServiceListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every matching service
    uint64_t MemberID = 0;
    uint64_t TableID = 0;
    model::TimedServiceStatus Status{""};
    model::TimedSettleStatus SettleStatus{""};
    std::string Keyword;
    std::string StartDate;  // YYYY-MM-DD, local
    std::string EndDate;    // YYYY-MM-DD, local, included

    static constexpr auto Schema() {
        using R = TimedServiceListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedServiceListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("TableID", &R::TableID, "tableId", "omitempty,min=1", "桌台"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof", "服务状态"),
            v::Field("SettleStatus", &R::SettleStatus, "settleStatus", "omitempty,oneof", "结算状态"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "开始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct TimedServiceVoidRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceVoidRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceVoidRequest", v::Field("ID", &R::ID, "id", "required,min=1", "计时服务"),
                            v::Field("Remark", &R::Remark, "remark", "required,max=255", "作废原因"));
    }
};

}  // namespace tellam::controller
