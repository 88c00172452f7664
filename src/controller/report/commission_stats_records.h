#pragma once

// The requests and answers of the bound service "CommissionStats", declared
// once. Amounts are fen; every list is sent as an array, empty rather than
// null.

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"

namespace tellam::controller {

// The days a request covers; empty dates are the default range.
struct CommissionRangeFields {
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = CommissionRangeFields;
        namespace v = infra::validator;
        return v::Record<R>("CommissionRangeFields",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

// One employee over a range of days.
struct CommissionEmployeeRangeFields {
    uint64_t EmployeeID = 0;
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = CommissionEmployeeRangeFields;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeRangeFields",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId", "required,min=1", "员工"),
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct CommissionStatsRequest : CommissionRangeFields {
    bool IncludeAllEmployees = false;

    static constexpr auto Schema() {
        using R = CommissionStatsRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatsRequest", v::Embed<CommissionRangeFields>("CommissionRangeFields"),
                            v::Field("IncludeAllEmployees", &R::IncludeAllEmployees, "includeAllEmployees", "",
                                     "显示全部在职员工"));
    }
};

struct CommissionPendingPageRequest : CommissionRangeFields {
    int64_t Page = 0;
    int64_t PageSize = 0;
    bool OnlyAttributed = false;

    static constexpr auto Schema() {
        using R = CommissionPendingPageRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingPageRequest", v::Embed<CommissionRangeFields>("CommissionRangeFields"),
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("OnlyAttributed", &R::OnlyAttributed, "onlyAttributed", "", "已有业绩归属"));
    }
};

struct CommissionEmployeeDetailRequest : CommissionEmployeeRangeFields {
    int64_t Page = 0;
    int64_t PageSize = 0;

    static constexpr auto Schema() {
        using R = CommissionEmployeeDetailRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeDetailRequest",
                            v::Embed<CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"),
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"));
    }
};

struct CommissionEmployeeDetailAllRequest : CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeDetailAllRequest>(
            "CommissionEmployeeDetailAllRequest", v::Embed<CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

struct CommissionEmployeeWindowRequest : CommissionEmployeeRangeFields {
    static constexpr auto Schema() {
        namespace v = infra::validator;
        return v::Record<CommissionEmployeeWindowRequest>(
            "CommissionEmployeeWindowRequest", v::Embed<CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"));
    }
};

struct CommissionEmployeeImageExportRequest : CommissionEmployeeRangeFields {
    std::string DataURL;
    std::string Filename;

    static constexpr auto Schema() {
        using R = CommissionEmployeeImageExportRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeImageExportRequest",
                            v::Embed<CommissionEmployeeRangeFields>("CommissionEmployeeRangeFields"),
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

struct CommissionExcelExportRequest : CommissionRangeFields {
    bool IncludeAllEmployees = false;

    static constexpr auto Schema() {
        using R = CommissionExcelExportRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionExcelExportRequest", v::Embed<CommissionRangeFields>("CommissionRangeFields"),
                            v::Field("IncludeAllEmployees", &R::IncludeAllEmployees, "includeAllEmployees", "",
                                     "显示全部在职员工"));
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

struct CommissionStatusResponse {
    std::string Status;
    int64_t TradeCount = 0;
    int64_t ActualAmount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    int64_t AttributedCount = 0;

    static constexpr auto Schema() {
        using R = CommissionStatusResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatusResponse",
                            v::Field("Status", &R::Status, "status"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("ActualAmount", &R::ActualAmount, "actualAmount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("AttributedCount", &R::AttributedCount, "attributedCount"));
    }
};

struct CommissionTypeResponse {
    std::string Type;
    int64_t TradeCount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;

    static constexpr auto Schema() {
        using R = CommissionTypeResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionTypeResponse",
                            v::Field("Type", &R::Type, "type"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

struct CommissionReversalResponse {
    int64_t TradeCount = 0;
    int64_t WithCommission = 0;
    int64_t CommissionAmount = 0;
    int64_t PerformanceAmount = 0;

    static constexpr auto Schema() {
        using R = CommissionReversalResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionReversalResponse",
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("WithCommission", &R::WithCommission, "withCommission"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"));
    }
};

struct CommissionEmployeeRowResponse {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;
    std::string LevelName;
    std::string Status;
    bool Deleted = false;
    bool HasData = false;
    int64_t NetCommission = 0;
    int64_t PositiveCommission = 0;
    int64_t ReversalCommission = 0;
    int64_t AllocatedPerformance = 0;
    int64_t TradeCount = 0;
    int64_t SetTradeCount = 0;
    int64_t ReversalCount = 0;
    std::string LastTradeAt;

    static constexpr auto Schema() {
        using R = CommissionEmployeeRowResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeRowResponse",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"),
                            v::Field("LevelName", &R::LevelName, "levelName"),
                            v::Field("Status", &R::Status, "status"),
                            v::Field("Deleted", &R::Deleted, "deleted"),
                            v::Field("HasData", &R::HasData, "hasData"),
                            v::Field("NetCommission", &R::NetCommission, "netCommission"),
                            v::Field("PositiveCommission", &R::PositiveCommission, "positiveCommission"),
                            v::Field("ReversalCommission", &R::ReversalCommission, "reversalCommission"),
                            v::Field("AllocatedPerformance", &R::AllocatedPerformance, "allocatedPerformance"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("SetTradeCount", &R::SetTradeCount, "setTradeCount"),
                            v::Field("ReversalCount", &R::ReversalCount, "reversalCount"),
                            v::Field("LastTradeAt", &R::LastTradeAt, "lastTradeAt"));
    }
};

struct CommissionStatsSummaryResponse {
    std::string StartDate;
    std::string EndDate;
    int64_t NetCommission = 0;
    int64_t PositiveCommission = 0;
    int64_t ReversalCommission = 0;
    int64_t PerformanceAmount = 0;
    int64_t RatioCount = 0;
    int64_t FixedCount = 0;
    int64_t EmployeeCount = 0;
    int64_t ActiveEmployeeCount = 0;
    std::vector<CommissionStatusResponse> Coverage;
    std::vector<CommissionTypeResponse> Composition;
    CommissionReversalResponse Reversal;
    std::vector<CommissionEmployeeRowResponse> Employees;

    static constexpr auto Schema() {
        using R = CommissionStatsSummaryResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatsSummaryResponse",
                            v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("EndDate", &R::EndDate, "endDate"),
                            v::Field("NetCommission", &R::NetCommission, "netCommission"),
                            v::Field("PositiveCommission", &R::PositiveCommission, "positiveCommission"),
                            v::Field("ReversalCommission", &R::ReversalCommission, "reversalCommission"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("RatioCount", &R::RatioCount, "ratioCount"),
                            v::Field("FixedCount", &R::FixedCount, "fixedCount"),
                            v::Field("EmployeeCount", &R::EmployeeCount, "employeeCount"),
                            v::Field("ActiveEmployeeCount", &R::ActiveEmployeeCount, "activeEmployeeCount"),
                            v::Field("Coverage", &R::Coverage, "coverage"),
                            v::Field("Composition", &R::Composition, "composition"),
                            v::Field("Reversal", &R::Reversal, "reversal"),
                            v::Field("Employees", &R::Employees, "employees"));
    }
};

struct CommissionPendingEmployeeResponse {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;

    static constexpr auto Schema() {
        using R = CommissionPendingEmployeeResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingEmployeeResponse",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"));
    }
};

struct CommissionPendingTradeResponse {
    uint64_t TradeID = 0;
    std::string CreatedAt;
    std::string Type;
    uint64_t MemberID = 0;
    std::string MemberName;
    bool MemberDeleted = false;
    uint64_t BillID = 0;
    int64_t ActualAmount = 0;
    std::vector<CommissionPendingEmployeeResponse> Employees;

    static constexpr auto Schema() {
        using R = CommissionPendingTradeResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingTradeResponse",
                            v::Field("TradeID", &R::TradeID, "tradeId"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("Type", &R::Type, "type"),
                            v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("MemberName", &R::MemberName, "memberName"),
                            v::Field("MemberDeleted", &R::MemberDeleted, "memberDeleted"),
                            v::Field("BillID", &R::BillID, "billId"),
                            v::Field("ActualAmount", &R::ActualAmount, "actualAmount"),
                            v::Field("Employees", &R::Employees, "employees"));
    }
};

struct CommissionPendingPageResponse {
    int64_t Total = 0;
    std::vector<CommissionPendingTradeResponse> List;

    static constexpr auto Schema() {
        using R = CommissionPendingPageResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingPageResponse",
                            v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct CommissionEmployeeDetailRowResponse {
    uint64_t TradeID = 0;
    std::string CreatedAt;
    std::string Type;
    uint64_t MemberID = 0;
    std::string MemberName;
    bool MemberDeleted = false;
    int64_t PerformanceAmount = 0;
    std::string PerformanceMode;
    std::string CommissionMode;
    int64_t ShareBp = 0;
    int64_t AllocatedPerformance = 0;
    int64_t CommissionAmount = 0;

    static constexpr auto Schema() {
        using R = CommissionEmployeeDetailRowResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeDetailRowResponse",
                            v::Field("TradeID", &R::TradeID, "tradeId"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("Type", &R::Type, "type"),
                            v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("MemberName", &R::MemberName, "memberName"),
                            v::Field("MemberDeleted", &R::MemberDeleted, "memberDeleted"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode"),
                            v::Field("CommissionMode", &R::CommissionMode, "commissionMode"),
                            v::Field("ShareBp", &R::ShareBp, "shareBp"),
                            v::Field("AllocatedPerformance", &R::AllocatedPerformance, "allocatedPerformance"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

struct CommissionEmployeeDetailResponse {
    std::string StartDate;
    std::string EndDate;
    CommissionEmployeeRowResponse Employee;
    int64_t Total = 0;
    std::vector<CommissionEmployeeDetailRowResponse> List;

    static constexpr auto Schema() {
        using R = CommissionEmployeeDetailResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeDetailResponse",
                            v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("EndDate", &R::EndDate, "endDate"),
                            v::Field("Employee", &R::Employee, "employee"),
                            v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::controller
