#pragma once

// What the commission statistics answer: the summary of a range, the page of
// trades still waiting for a commission, and one employee's detail. Amounts
// are fen, counts are numbers of trades (or employees where said).

#include <cstdint>
#include <string>
#include <vector>

#include "model/enums.h"

namespace tellam::service {

struct CommissionStatsQuery {
    std::string StartDate;  // YYYY-MM-DD or empty
    std::string EndDate;
    bool IncludeAllEmployees = false;  // also list the active employees without trades
};

struct CommissionPendingQuery {
    std::string StartDate;
    std::string EndDate;
    int64_t Page = 0;
    int64_t PageSize = 0;
    bool OnlyAttributed = false;
};

struct CommissionEmployeeDetailQuery {
    std::string StartDate;
    std::string EndDate;
    uint64_t EmployeeID = 0;
    int64_t Page = 0;
    int64_t PageSize = 0;
};

// One of the three states of commission entry: "unset", "none", "set".
struct CommissionStatusStat {
    std::string Status;
    int64_t TradeCount = 0;
    int64_t ActualAmount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    int64_t AttributedCount = 0;
    bool operator==(const CommissionStatusStat&) const = default;
};

struct CommissionTypeStat {
    model::TradeAction Type;
    int64_t TradeCount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    bool operator==(const CommissionTypeStat&) const = default;
};

// The reversals of the range; both amounts are magnitudes.
struct CommissionReversalStat {
    int64_t TradeCount = 0;
    int64_t WithCommission = 0;
    int64_t CommissionAmount = 0;
    int64_t PerformanceAmount = 0;
    bool operator==(const CommissionReversalStat&) const = default;
};

struct CommissionEmployeeStat {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;
    std::string LevelName;
    std::string Status;  // the employee's status text
    bool Deleted = false;
    bool HasData = false;  // the employee has attribution rows in the range
    int64_t NetCommission = 0;
    int64_t PositiveCommission = 0;
    int64_t ReversalCommission = 0;
    int64_t AllocatedPerformance = 0;
    int64_t TradeCount = 0;
    int64_t SetTradeCount = 0;
    int64_t ReversalCount = 0;
    std::string LastTradeAt;  // local YYYY-MM-DD HH:MM:SS, empty without data
    bool operator==(const CommissionEmployeeStat&) const = default;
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
};

struct CommissionPendingEmployee {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;  // the name written with the attribution
    bool operator==(const CommissionPendingEmployee&) const = default;
};

struct CommissionPendingTrade {
    uint64_t TradeID = 0;
    std::string CreatedAt;  // local YYYY-MM-DD HH:MM:SS
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;  // "散客", the nickname, or the phone
    bool MemberDeleted = false;
    uint64_t BillID = 0;
    int64_t ActualAmount = 0;
    std::vector<CommissionPendingEmployee> Employees;  // by employee id
    bool operator==(const CommissionPendingTrade&) const = default;
};

struct CommissionPendingPage {
    int64_t Total = 0;
    std::vector<CommissionPendingTrade> List;
};

struct CommissionEmployeeTrade {
    uint64_t TradeID = 0;
    std::string CreatedAt;
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;
    bool MemberDeleted = false;
    int64_t PerformanceAmount = 0;
    model::CommissionPerformanceMode PerformanceMode;  // empty: no commission row
    model::CommissionMode CommissionMode;              // empty: no commission row
    int64_t ShareBp = 0;
    int64_t AllocatedPerformance = 0;
    int64_t CommissionAmount = 0;  // the employee's own share
    bool operator==(const CommissionEmployeeTrade&) const = default;
};

struct CommissionEmployeeDetail {
    std::string StartDate, EndDate;
    CommissionEmployeeStat Employee;
    int64_t Total = 0;  // every matching trade, not only this page
    std::vector<CommissionEmployeeTrade> List;  // newest first
};

}  // namespace tellam::service
