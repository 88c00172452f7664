#pragma once

// The requests and answers of the bound services "TimedServiceTable" and
// "TimedServiceTemplate", declared once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

// The filter both lists take: the screens and the start window read every
// row, the connector a page at a time.
struct TimedNamedListRequest {
    int64_t Page = 0;      // 0 with a page size: the first page
    int64_t PageSize = 0;  // 0: every row
    std::string Keyword;

    static constexpr auto Schema() {
        using R = TimedNamedListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedNamedListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=200", "每页条数"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "关键词"));
    }
};

// The whole new order of the rows a screen shows.
struct TimedNamedReorderRequest {
    std::optional<std::vector<uint64_t>> IDs;

    static constexpr auto Schema() {
        using R = TimedNamedReorderRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedNamedReorderRequest",
            v::Field("IDs", &R::IDs, "ids", "required,min=1,unique,dive,required", "排序顺序"));
    }
};

struct TimedServiceTableListRequest : TimedNamedListRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTableListRequest>(
            "TimedServiceTableListRequest", v::Embed<TimedNamedListRequest>("TimedNamedListRequest"));
    }
};

struct TimedServiceTableSaveRequest {
    std::string Name;
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceTableSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTableSaveRequest",
                            v::Field("Name", &R::Name, "name", "required,max=50", "桌台名称"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct TimedServiceTableUpdateRequest : TimedServiceTableSaveRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = TimedServiceTableUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTableUpdateRequest",
                            v::Field("ID", &R::ID, "id", "required,min=1", "桌台"),
                            v::Embed<TimedServiceTableSaveRequest>("TimedServiceTableSaveRequest"));
    }
};

struct TimedServiceTableReorderRequest : TimedNamedReorderRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTableReorderRequest>(
            "TimedServiceTableReorderRequest",
            v::Embed<TimedNamedReorderRequest>("TimedNamedReorderRequest"));
    }
};

struct TimedServiceTableResponse {
    uint64_t ID = 0;
    std::string Name;
    std::string Remark;
    bool InUse = false;
    uint64_t CurrentServiceID = 0;  // 0 when free
    int64_t Sort = 0;
    std::string CreatedAt;  // RFC 3339
    std::string UpdatedAt;

    static constexpr auto Schema() {
        using R = TimedServiceTableResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedServiceTableResponse", v::Field("ID", &R::ID, "id"), v::Field("Name", &R::Name, "name"),
            v::Field("Remark", &R::Remark, "remark"), v::Field("InUse", &R::InUse, "inUse"),
            v::Field("CurrentServiceID", &R::CurrentServiceID, "currentServiceId"),
            v::Field("Sort", &R::Sort, "sort"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

struct TimedServiceTableListResponse {
    int64_t Total = 0;
    std::vector<TimedServiceTableResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceTableListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTableListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct TimedServiceTemplateListRequest : TimedNamedListRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTemplateListRequest>(
            "TimedServiceTemplateListRequest", v::Embed<TimedNamedListRequest>("TimedNamedListRequest"));
    }
};

// Money is fen; the overtime price is fen per hour.
struct TimedServiceTemplateSaveRequest {
    std::string Name;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    std::string BillingRule;
    uint64_t DefaultTableID = 0;  // 0: no default table
    std::string Remark;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedServiceTemplateSaveRequest",
            v::Field("Name", &R::Name, "name", "required,max=50", "方案名称"),
            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes", "min=0,max=10080", "初始时段"),
            v::Field("InitialFee", &R::InitialFee, "initialFee", "min=0,max=10000000", "初始费用"),
            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes", "required,min=1,max=1440", "最小单位"),
            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice", "min=0,max=10000000", "超时单价"),
            v::Field("BillingRule", &R::BillingRule, "billingRule", "required,oneof=floor ceil",
                     "计费临界规则"),
            v::Field("DefaultTableID", &R::DefaultTableID, "defaultTableId", "", "默认桌台"),
            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "备注"));
    }
};

struct TimedServiceTemplateUpdateRequest : TimedServiceTemplateSaveRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateUpdateRequest;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTemplateUpdateRequest",
                            v::Field("ID", &R::ID, "id", "required,min=1", "计费方案"),
                            v::Embed<TimedServiceTemplateSaveRequest>("TimedServiceTemplateSaveRequest"));
    }
};

struct TimedServiceTemplateReorderRequest : TimedNamedReorderRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTemplateReorderRequest>(
            "TimedServiceTemplateReorderRequest",
            v::Embed<TimedNamedReorderRequest>("TimedNamedReorderRequest"));
    }
};

struct TimedServiceTemplateResponse {
    uint64_t ID = 0;
    std::string Name;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    std::string BillingRule;
    uint64_t DefaultTableID = 0;
    std::string Remark;
    int64_t Sort = 0;
    std::string CreatedAt;  // RFC 3339
    std::string UpdatedAt;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTemplateResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Name", &R::Name, "name"),
                            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes"),
                            v::Field("InitialFee", &R::InitialFee, "initialFee"),
                            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes"),
                            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice"),
                            v::Field("BillingRule", &R::BillingRule, "billingRule"),
                            v::Field("DefaultTableID", &R::DefaultTableID, "defaultTableId"),
                            v::Field("Remark", &R::Remark, "remark"), v::Field("Sort", &R::Sort, "sort"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

struct TimedServiceTemplateListResponse {
    int64_t Total = 0;
    std::vector<TimedServiceTemplateResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceTemplateListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceTemplateListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::controller
