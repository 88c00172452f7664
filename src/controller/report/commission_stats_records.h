#pragma once

// The requests of the bound service "CommissionStats" that only the
// controller decodes, and the answers of its exports; the views' requests
// and answers are the service's (service/report/commission_stats_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "service/report/commission_stats_records.h"

namespace tellam::controller {

struct CommissionEmployeeDetailAllRequest : service::CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeDetailAllRequest>(
            "CommissionEmployeeDetailAllRequest", v::Embed<service::CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

struct CommissionEmployeeWindowRequest : service::CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeWindowRequest>(
            "CommissionEmployeeWindowRequest", v::Embed<service::CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

struct CommissionEmployeeImageExportRequest : service::CommissionEmployeeRangeFields {
    std::string DataURL;
    std::string Filename;

    static constexpr auto Schema() {
        using R = CommissionEmployeeImageExportRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeImageExportRequest",
                            v::Embed<service::CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"),
                            v::Field("DataURL", &R::DataURL, "dataUrl", "required,max=33554432", "图片数据"),
                            v::Field("Filename", &R::Filename, "filename", "omitempty,max=120", "文件名"));
    }
};

struct CommissionEmployeeImageExportResponse {
    std::string Path;
    bool Canceled = false;

    static constexpr auto Schema() {
        using R = CommissionEmployeeImageExportResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeImageExportResponse",
                            v::Field("Path", &R::Path, "path"),
                            v::Field("Canceled", &R::Canceled, "canceled"));
    }
};

// The summary's request, as the export sends it.
struct CommissionExcelExportRequest : service::CommissionStatsRequest {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionExcelExportRequest>(
            "CommissionExcelExportRequest", v::Embed<service::CommissionStatsRequest>("CommissionStatsRequest"));
    }
};

struct CommissionExcelExportResponse {
    std::string Path;
    bool Canceled = false;
    int64_t Count = 0;

    static constexpr auto Schema() {
        using R = CommissionExcelExportResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionExcelExportResponse",
                            v::Field("Path", &R::Path, "path"),
                            v::Field("Canceled", &R::Canceled, "canceled"),
                            v::Field("Count", &R::Count, "count"));
    }
};

}  // namespace tellam::controller
