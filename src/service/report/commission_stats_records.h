#pragma once

// The records of the commission statistics: the requests of the three
// views and what they answer (the summary of a range, the page of trades
// still waiting for a commission, and one employee's detail), as the pages
// send and read them. Amounts are fen, counts are numbers of trades (or
// employees where said); every list is sent as an array, empty rather than
// null.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/trade/commission_stats_repository.h"

namespace tellam::service {

// The days a request covers; empty dates are the default range.
struct CommissionRangeFields {
    std::string StartDate;  // YYYY-MM-DD or empty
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
    bool IncludeAllEmployees = false;  // also list the active employees without trades

    static constexpr auto Schema() {
        using R = CommissionStatsRequest;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatsRequest", v::Embed<CommissionRangeFields>("CommissionRangeFields"),
                            v::Field("IncludeAllEmployees", &R::IncludeAllEmployees, "includeAllEmployees", "",
                                     "显示全部在职员工"));
    }
};

struct CommissionPendingPageRequest : CommissionRangeFields {
    int64_t Page = 0;      // 0 or less: the first page
    int64_t PageSize = 0;  // 0 or less: ten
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

struct CommissionStatusStat {
    model::CommissionEntryStatus Status;
    int64_t TradeCount = 0;
    int64_t ActualAmount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    int64_t AttributedCount = 0;
    bool operator==(const CommissionStatusStat&) const = default;

    static constexpr auto Schema() {
        using R = CommissionStatusStat;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatusResponse", v::Field("Status", &R::Status, "status"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("ActualAmount", &R::ActualAmount, "actualAmount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("AttributedCount", &R::AttributedCount, "attributedCount"));
    }
};

// The sums of the commission types and of the reversals (both amounts
// magnitudes) are answered as the database adds them up.
using CommissionTypeStat = repository::CommissionTypeSum;
using CommissionReversalStat = repository::CommissionReversalSum;

// An employee's row: who it is, then the figures the database adds up.
struct CommissionEmployeeStat : repository::CommissionEmployeeFigures {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;
    std::string LevelName;
    model::EmployeeStatus Status{""};  // empty when the employee row is gone
    bool Deleted = false;
    bool HasData = false;  // the employee has attribution rows in the range
    bool operator==(const CommissionEmployeeStat&) const = default;

    static constexpr auto Schema() {
        using R = CommissionEmployeeStat;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeRowResponse", v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"),
                            v::Field("LevelName", &R::LevelName, "levelName"), v::Field("Status", &R::Status, "status"),
                            v::Field("Deleted", &R::Deleted, "deleted"), v::Field("HasData", &R::HasData, "hasData"),
                            v::Embed<repository::CommissionEmployeeFigures>("CommissionEmployeeFigures"));
    }
};

struct CommissionStatsSummary {
    std::string StartDate, EndDate;  // the last day inclusive
    int64_t NetCommission = 0;
    int64_t PositiveCommission = 0;
    int64_t ReversalCommission = 0;
    int64_t PerformanceAmount = 0;
    int64_t RatioCount = 0;
    int64_t FixedCount = 0;
    int64_t EmployeeCount = 0;        // employees with a net commission other than 0
    int64_t ActiveEmployeeCount = 0;  // live employees whose status is "active"
    std::vector<CommissionStatusStat> Coverage;     // "unset", "none", "set"
    std::vector<CommissionTypeStat> Composition;    // the four commission types first
    CommissionReversalStat Reversal;
    std::vector<CommissionEmployeeStat> Employees;  // with data first, then net descending, then id

    static constexpr auto Schema() {
        using R = CommissionStatsSummary;
        namespace v = infra::validator;
        return v::Record<R>("CommissionStatsSummaryResponse", v::Field("StartDate", &R::StartDate, "startDate"),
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

struct CommissionPendingEmployee {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;  // the name written with the attribution
    bool operator==(const CommissionPendingEmployee&) const = default;

    static constexpr auto Schema() {
        using R = CommissionPendingEmployee;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingEmployeeResponse", v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"));
    }
};

// The trade and its member, as both trade lists begin.
struct CommissionTradeRow {
    uint64_t TradeID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;  // "散客", the nickname, or the phone
    bool MemberDeleted = false;
    bool operator==(const CommissionTradeRow&) const = default;

    static constexpr auto Schema() {
        using R = CommissionTradeRow;
        namespace v = infra::validator;
        return v::Record<R>("CommissionTradeRowFields", v::Field("TradeID", &R::TradeID, "tradeId"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"), v::Field("Type", &R::Type, "type"),
                            v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("MemberName", &R::MemberName, "memberName"),
                            v::Field("MemberDeleted", &R::MemberDeleted, "memberDeleted"));
    }
};

struct CommissionPendingTrade : CommissionTradeRow {
    uint64_t BillID = 0;
    int64_t ActualAmount = 0;
    std::vector<CommissionPendingEmployee> Employees;  // by employee id
    bool operator==(const CommissionPendingTrade&) const = default;

    static constexpr auto Schema() {
        using R = CommissionPendingTrade;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingTradeResponse", v::Embed<CommissionTradeRow>("CommissionTradeRowFields"),
                            v::Field("BillID", &R::BillID, "billId"),
                            v::Field("ActualAmount", &R::ActualAmount, "actualAmount"),
                            v::Field("Employees", &R::Employees, "employees"));
    }
};

struct CommissionPendingPage {
    int64_t Total = 0;
    std::vector<CommissionPendingTrade> List;

    static constexpr auto Schema() {
        using R = CommissionPendingPage;
        namespace v = infra::validator;
        return v::Record<R>("CommissionPendingPageResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

struct CommissionEmployeeTrade : CommissionTradeRow {
    int64_t PerformanceAmount = 0;
    model::CommissionPerformanceMode PerformanceMode;  // empty: no commission row
    model::CommissionMode CommissionMode;              // empty: no commission row
    int64_t ShareBp = 0;
    int64_t AllocatedPerformance = 0;
    int64_t CommissionAmount = 0;  // the employee's own share
    bool operator==(const CommissionEmployeeTrade&) const = default;

    static constexpr auto Schema() {
        using R = CommissionEmployeeTrade;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeDetailRowResponse",
                            v::Embed<CommissionTradeRow>("CommissionTradeRowFields"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode"),
                            v::Field("CommissionMode", &R::CommissionMode, "commissionMode"),
                            v::Field("ShareBp", &R::ShareBp, "shareBp"),
                            v::Field("AllocatedPerformance", &R::AllocatedPerformance, "allocatedPerformance"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

struct CommissionEmployeeDetail {
    std::string StartDate, EndDate;
    CommissionEmployeeStat Employee;
    int64_t Total = 0;                          // every matching trade, not only this page
    std::vector<CommissionEmployeeTrade> List;  // newest first

    static constexpr auto Schema() {
        using R = CommissionEmployeeDetail;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeDetailResponse", v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("EndDate", &R::EndDate, "endDate"),
                            v::Field("Employee", &R::Employee, "employee"), v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// Where the picture of one employee's detail went; nothing when the
// operator cancelled the dialog.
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

// Where the summary workbook went and how many employees it lists.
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

}  // namespace tellam::service
