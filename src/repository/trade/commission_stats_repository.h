#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/dates.h"
#include "model/enums.h"
#include "platform/sql/db.h"

// The read-only statements behind the commission statistics. Each figure is
// aggregated by the database in one statement over live trades of the
// half-open window [start, end); merging, fixed orders and display names are
// the service's business. The sums the pages read as they are declare their
// JSON keys here, so that the service answers with them rather than copies.
namespace tellam::repository {

// One group of the commission coverage of forward trades.
struct CommissionCoverageRow {
    model::CommissionEntryStatus Status;
    model::CommissionMode Mode;  // the row's commission mode, empty without one
    int64_t TradeCount = 0;
    int64_t ActualAmount = 0;
    int64_t PerformanceAmount = 0;  // over the set modes only
    int64_t CommissionAmount = 0;   // over the set modes only
    int64_t AttributedCount = 0;    // trades without a commission row that name an employee
    bool operator==(const CommissionCoverageRow&) const = default;
};

// The reversals of the window; both amounts are sums of magnitudes.
struct CommissionReversalSum {
    int64_t TradeCount = 0;
    int64_t WithCommission = 0;
    int64_t CommissionAmount = 0;
    int64_t PerformanceAmount = 0;
    bool operator==(const CommissionReversalSum&) const = default;

    static constexpr auto Schema() {
        using R = CommissionReversalSum;
        namespace v = infra::validator;
        return v::Record<R>("CommissionReversalResponse", v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("WithCommission", &R::WithCommission, "withCommission"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"));
    }
};

struct CommissionTypeSum {
    model::TradeAction Type;
    int64_t TradeCount = 0;
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    bool operator==(const CommissionTypeSum&) const = default;

    static constexpr auto Schema() {
        using R = CommissionTypeSum;
        namespace v = infra::validator;
        return v::Record<R>("CommissionTypeResponse", v::Field("Type", &R::Type, "type"),
                            v::Field("TradeCount", &R::TradeCount, "tradeCount"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

// What the database adds up for one employee over the window: the figures
// of the employee rows of the statistics, as the pages read them.
struct CommissionEmployeeFigures {
    int64_t NetCommission = 0;
    int64_t PositiveCommission = 0;
    int64_t ReversalCommission = 0;  // a positive number
    int64_t AllocatedPerformance = 0;
    int64_t TradeCount = 0;
    int64_t SetTradeCount = 0;
    int64_t ReversalCount = 0;
    std::optional<model::TimePoint> LastTradeAt;  // none for an employee without trades
    bool operator==(const CommissionEmployeeFigures&) const = default;

    static constexpr auto Schema() {
        using R = CommissionEmployeeFigures;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeFigures",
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

struct CommissionEmployeeSum : CommissionEmployeeFigures {
    uint64_t EmployeeID = 0;
    std::string Name;          // current name; empty when the employee row is gone
    std::string SnapshotName;  // the greatest name written with the attribution
    std::string LevelName;
    model::EmployeeStatus Status{""};  // empty when the employee row is gone
    int64_t Deleted = 0;               // 1 for a soft-deleted employee
    bool operator==(const CommissionEmployeeSum&) const = default;
};

struct CommissionPendingQuery {
    model::TimePoint Start{}, End{};  // End exclusive
    int64_t Page = 1;                 // already normalised by the caller
    int64_t PageSize = 10;
    bool OnlyAttributed = false;
};

struct CommissionPendingTrade {
    uint64_t TradeID = 0;
    model::TimePoint CreatedAt{};
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;  // the nickname, empty without a member row
    std::string MemberPhone;
    int64_t MemberDeleted = 0;  // the member's deletion stamp, 0 = live
    uint64_t BillID = 0;
    int64_t ActualAmount = 0;
    bool operator==(const CommissionPendingTrade&) const = default;
};

struct CommissionPendingTrades {
    std::vector<CommissionPendingTrade> Rows;
    int64_t Total = 0;
};

struct TradeEmployeeLite {
    uint64_t TradeID = 0;
    uint64_t EmployeeID = 0;
    std::string EmployeeName;  // the name written with the attribution
    bool operator==(const TradeEmployeeLite&) const = default;
};

struct CommissionEmployeeTradeQuery {
    uint64_t EmployeeID = 0;
    model::TimePoint Start{}, End{};
    int64_t Page = 1;
    int64_t PageSize = 10;
};

struct CommissionEmployeeTrade {
    uint64_t TradeID = 0;
    model::TimePoint CreatedAt{};
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;
    std::string MemberPhone;
    int64_t MemberDeleted = 0;
    int64_t PerformanceAmount = 0;                     // 0 without a commission row
    model::CommissionPerformanceMode PerformanceMode;  // empty without a commission row
    model::CommissionMode CommissionMode;
    int64_t ShareBp = 0;
    int64_t AllocatedPerformance = 0;
    int64_t CommissionAmount = 0;  // the employee's own share
    bool operator==(const CommissionEmployeeTrade&) const = default;
};

struct CommissionEmployeeTrades {
    std::vector<CommissionEmployeeTrade> Rows;
    int64_t Total = 0;
};

// The SQL form of the actual amount of a trade `t`, for every type these
// statements select; it must stay in step with model::ActualAmount.
extern const std::string_view kTradeActualAmountExpr;

class CommissionStatsRepository {
public:
    explicit CommissionStatsRepository(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

    [[nodiscard]] Result<std::vector<CommissionCoverageRow>> SumCommissionCoverage(model::TimePoint start,
                                                                                   model::TimePoint end) const;
    // Always one row; zeros for an empty window.
    [[nodiscard]] Result<CommissionReversalSum> SumCommissionReversals(model::TimePoint start,
                                                                       model::TimePoint end) const;
    [[nodiscard]] Result<std::vector<CommissionTypeSum>> SumCommissionByType(model::TimePoint start,
                                                                             model::TimePoint end) const;
    // Every attributed employee, or only `employeeID` when it is not 0; net
    // commission highest first, then employee id.
    [[nodiscard]] Result<std::vector<CommissionEmployeeSum>> SumCommissionByEmployee(model::TimePoint start,
                                                                                     model::TimePoint end,
                                                                                     uint64_t employeeID) const;
    // Forward trades without a commission row, oldest first.
    [[nodiscard]] Result<CommissionPendingTrades> PagePendingCommissionTrades(const CommissionPendingQuery& q) const;
    // By trade id, then employee id; no statement for an empty list.
    [[nodiscard]] Result<std::vector<TradeEmployeeLite>> ListTradeEmployeesByTradeIDs(
        const std::vector<uint64_t>& tradeIDs) const;
    // One employee's attributed trades, newest first.
    [[nodiscard]] Result<CommissionEmployeeTrades> PageCommissionEmployeeTrades(
        const CommissionEmployeeTradeQuery& q) const;

private:
    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<CommissionStatsRepository> NewCommissionStatsRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
