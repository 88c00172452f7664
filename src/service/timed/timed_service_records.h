#pragma once

// The timed services as the pages, the till and the AI connector read them,
// and the start form and the list filters the service takes as they are
// decoded, declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/timed_billing.h"
#include "model/timed_service.h"
#include "model/timed_service_interval.h"
#include "repository/timed/timed_service_repository.h"

namespace tellam::service {

// The list filters as the query takes them, and the local days they span;
// a page that sends a page size without a page is given the first, no page
// size every matching service.
struct TimedServiceListRequest : repository::TimedServiceFilter {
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

// Money is fen; the overtime price is fen per hour.
struct TimedServiceOpenRequest {
    uint64_t MemberID = 0;
    uint64_t TemplateID = 0;  // 0: none
    std::string ServiceName;  // may be empty
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule{""};
    uint64_t TableID = 0;  // 0: no table

    static constexpr auto Schema() {
        using R = TimedServiceOpenRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedServiceOpenRequest", v::Field("MemberID", &R::MemberID, "memberId", "required,min=1", "会员"),
            v::Field("TemplateID", &R::TemplateID, "templateId", "", "计费方案"),
            v::Field("ServiceName", &R::ServiceName, "serviceName", "omitempty,max=100", "服务名称"),
            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes", "min=0,max=10080", "初始时段"),
            v::Field("InitialFee", &R::InitialFee, "initialFee", "min=0,max=10000000", "初始费用"),
            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes", "required,min=1,max=1440", "最小单位"),
            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice", "min=0,max=10000000", "超时单价"),
            v::Field("BillingRule", &R::BillingRule, "billingRule", "required,oneof", "计费临界规则"),
            v::Field("TableID", &R::TableID, "tableId", "", "桌台"));
    }
};

// The price of one service at a moment.
struct TimedServiceQuote {
    uint64_t ServiceID = 0;
    model::TimePoint ServerTime{};
    int64_t EffectiveSeconds = 0;  // the frozen FinalSeconds once ended
    model::TimedBillingResult Billing;
    bool Final = false;  // ended: the amount is frozen
};

// One service with its price at the moment of the answer.
struct TimedServiceResponse {
    uint64_t ID = 0;
    uint64_t MemberID = 0;
    std::string MemberName;   // empty when the member was not loaded
    std::string MemberPhone;  // empty when the member was not loaded
    uint64_t TemplateID = 0;
    std::string ServiceName;
    uint64_t TableID = 0;
    std::string TableName;
    int64_t InitialMinutes = 0;
    int64_t InitialFee = 0;
    int64_t UnitMinutes = 0;
    int64_t OvertimePrice = 0;
    model::TimedBillingRule BillingRule;
    model::TimedServiceStatus Status;
    model::TimedSettleStatus SettleStatus;
    uint64_t BillID = 0;
    int64_t SettleAmount = 0;
    std::chrono::system_clock::time_point StartedAt{};
    std::optional<std::chrono::system_clock::time_point> EndedAt;
    std::optional<std::chrono::system_clock::time_point> ActiveStartedAt;
    int64_t AccumulatedSeconds = 0;
    int64_t EffectiveSeconds = 0;
    int64_t FinalSeconds = 0;
    int64_t InitialAmount = 0;
    int64_t OvertimeAmount = 0;
    int64_t BillableUnits = 0;
    int64_t CurrentAmount = 0;  // the frozen amount once ended
    int64_t FinalAmount = 0;
    uint64_t AdminID = 0;
    std::string VoidRemark;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    // The one place a service becomes its answer, priced by `quote`.
    static TimedServiceResponse Of(const model::TimedService& s, const TimedServiceQuote& quote);
    // A service whose price cannot be told: its seconds at `now` are still
    // true, the four priced figures stay 0.
    static TimedServiceResponse Unpriced(const model::TimedService& s, model::TimePoint now);

    static constexpr auto Schema() {
        using R = TimedServiceResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimedServiceResponse", v::Field("ID", &R::ID, "id"), v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("MemberName", &R::MemberName, "memberName"),
            v::Field("MemberPhone", &R::MemberPhone, "memberPhone"),
            v::Field("TemplateID", &R::TemplateID, "templateId"),
            v::Field("ServiceName", &R::ServiceName, "serviceName"), v::Field("TableID", &R::TableID, "tableId"),
            v::Field("TableName", &R::TableName, "tableName"),
            v::Field("InitialMinutes", &R::InitialMinutes, "initialMinutes"),
            v::Field("InitialFee", &R::InitialFee, "initialFee"),
            v::Field("UnitMinutes", &R::UnitMinutes, "unitMinutes"),
            v::Field("OvertimePrice", &R::OvertimePrice, "overtimePrice"),
            v::Field("BillingRule", &R::BillingRule, "billingRule"), v::Field("Status", &R::Status, "status"),
            v::Field("SettleStatus", &R::SettleStatus, "settleStatus"), v::Field("BillID", &R::BillID, "billId"),
            v::Field("SettleAmount", &R::SettleAmount, "settleAmount"),
            v::Field("StartedAt", &R::StartedAt, "startedAt"), v::Field("EndedAt", &R::EndedAt, "endedAt"),
            v::Field("ActiveStartedAt", &R::ActiveStartedAt, "activeStartedAt"),
            v::Field("AccumulatedSeconds", &R::AccumulatedSeconds, "accumulatedSeconds"),
            v::Field("EffectiveSeconds", &R::EffectiveSeconds, "effectiveSeconds"),
            v::Field("FinalSeconds", &R::FinalSeconds, "finalSeconds"),
            v::Field("InitialAmount", &R::InitialAmount, "initialAmount"),
            v::Field("OvertimeAmount", &R::OvertimeAmount, "overtimeAmount"),
            v::Field("BillableUnits", &R::BillableUnits, "billableUnits"),
            v::Field("CurrentAmount", &R::CurrentAmount, "currentAmount"),
            v::Field("FinalAmount", &R::FinalAmount, "finalAmount"), v::Field("AdminID", &R::AdminID, "adminId"),
            v::Field("VoidRemark", &R::VoidRemark, "voidRemark"),
            v::Field("CreatedAt", &R::CreatedAt, "createdAt"), v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

struct TimedServiceListResponse {
    int64_t Total = 0;
    std::chrono::system_clock::time_point ServerTime{};
    std::vector<TimedServiceResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("ServerTime", &R::ServerTime, "serverTime"), v::Field("List", &R::List, "list"));
    }
};

struct TimedServiceSettlementListResponse {
    std::chrono::system_clock::time_point ServerTime{};
    std::vector<TimedServiceResponse> List;

    static constexpr auto Schema() {
        using R = TimedServiceSettlementListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceSettlementListResponse",
                            v::Field("ServerTime", &R::ServerTime, "serverTime"), v::Field("List", &R::List, "list"));
    }
};

struct TimedServiceIntervalResponse {
    std::chrono::system_clock::time_point StartedAt{};
    std::optional<std::chrono::system_clock::time_point> EndedAt;  // none: the open interval
    int64_t Seconds = 0;  // the open interval's up to the answer's moment

    static TimedServiceIntervalResponse Of(const model::TimedServiceInterval& in, model::TimePoint now);

    static constexpr auto Schema() {
        using R = TimedServiceIntervalResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceIntervalResponse", v::Field("StartedAt", &R::StartedAt, "startedAt"),
                            v::Field("EndedAt", &R::EndedAt, "endedAt"), v::Field("Seconds", &R::Seconds, "seconds"));
    }
};

struct TimedServiceDetailResponse {
    std::chrono::system_clock::time_point ServerTime{};
    TimedServiceResponse Service;
    std::vector<TimedServiceIntervalResponse> Intervals;

    static constexpr auto Schema() {
        using R = TimedServiceDetailResponse;
        namespace v = infra::validator;
        return v::Record<R>("TimedServiceDetailResponse", v::Field("ServerTime", &R::ServerTime, "serverTime"),
                            v::Field("Service", &R::Service, "service"),
                            v::Field("Intervals", &R::Intervals, "intervals"));
    }
};

}  // namespace tellam::service
