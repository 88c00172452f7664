/*
 * Defines request types by deriving from the service's records and describing the fields in a
 * compile-time schema, which the controller's validator checks before a call does any work.
 * Embedding the base's schema keeps the shared employee and date rules in one place. Because the
 * fields are inherited, the controller can hand such a request to the service as its base type.
 */
#pragma once

// The requests of the bound service "CommissionStats" that only the
// controller decodes; the views' requests and every answer, the exports'
// too, are the service's (service/report/commission_stats_records.h).

#include <cstdint>
#include <string>

#include "infra/validator/schema.h"
#include "service/report/commission_stats_records.h"

namespace tellam::controller {

// Has no page fields, unlike the paged detail request. It stays an aggregate, which callers rely
// on to write {id, start, end}.
struct CommissionEmployeeDetailAllRequest : service::CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeDetailAllRequest>(
            "CommissionEmployeeDetailAllRequest", v::Embed<service::CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

// The same fields under a type of its own; the controller adds page 1 and size 1 when it loads the
// detail.
struct CommissionEmployeeWindowRequest : service::CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeWindowRequest>(
            "CommissionEmployeeWindowRequest", v::Embed<service::CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

struct CommissionEmployeeImageExportRequest : service::CommissionEmployeeRangeFields {
    // Required, and limited to 33554432 characters, which is 32 × 1024 × 1024. Base64 spends four
    // characters on three bytes, so the picture itself can be about 24 MiB.
    std::string DataURL;
    // May be empty, which skips the limit of 120 and leaves the naming to the export. It is only a
    // suggestion for the dialog.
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

// The summary's request, as the export sends it.
struct CommissionExcelExportRequest : service::CommissionStatsRequest {
    // Adds no rules, so the export accepts exactly the ranges that the summary's own schema
    // accepts.
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionExcelExportRequest>(
            "CommissionExcelExportRequest", v::Embed<service::CommissionStatsRequest>("CommissionStatsRequest"));
    }
};

// The exports' answers are the service's.
using service::CommissionEmployeeImageExportResponse;
using service::CommissionExcelExportResponse;

}  // namespace tellam::controller
