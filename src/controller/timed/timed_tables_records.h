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

struct TimedServiceTemplateListRequest : TimedNamedListRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<TimedServiceTemplateListRequest>(
            "TimedServiceTemplateListRequest", v::Embed<TimedNamedListRequest>("TimedNamedListRequest"));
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

}  // namespace tellam::controller
