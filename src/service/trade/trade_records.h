#pragma once

// The records of the trade ledger and of a trade's commission: the list's
// request, the commission settings sent for a trade or a sale being entered,
// and what the trade screens read. Money in fen.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "model/trade.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

struct TradeListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    // "cash" also finds trades stored without a channel.
    model::TradeAction Type;
    model::PayChannel PayChannel{""};
    uint64_t MemberID = 0;
    std::string Keyword;  // part of a live member's nickname or phone
    std::string StartDate;  // YYYY-MM-DD, both end days included
    std::string EndDate;

    static constexpr auto Schema() {
        using R = TradeListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TradeListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("Type", &R::Type, "type", "omitempty,oneof", "类型"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct TradeMemberResponse {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;

    static constexpr auto Schema() {
        using R = TradeMemberResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeMemberResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Nickname", &R::Nickname, "nickname"), v::Field("Phone", &R::Phone, "phone"));
    }
};

struct TradeAdminResponse {
    uint64_t ID = 0;
    std::string Username;
    std::string Nickname;

    static constexpr auto Schema() {
        using R = TradeAdminResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeAdminResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("Username", &R::Username, "username"),
                            v::Field("Nickname", &R::Nickname, "nickname"));
    }
};

struct TradeEmployeeResponse {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;

    static constexpr auto Schema() {
        using R = TradeEmployeeResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeEmployeeResponse", v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"));
    }
};

struct CommissionEmployeeResponse {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;
    int64_t ShareBp = 0;
    int64_t CommissionAmount = 0;  // fen

    static constexpr auto Schema() {
        using R = CommissionEmployeeResponse;
        namespace v = infra::validator;
        return v::Record<R>("CommissionEmployeeResponse", v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("EmployeeName", &R::EmployeeName, "employeeName"),
                            v::Field("ShareBp", &R::ShareBp, "shareBp"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

// A trade's commission with each attributed employee's part.
struct TradeCommissionSummaryResponse {
    model::CommissionMode CommissionMode;
    model::CommissionPerformanceMode PerformanceMode;
    int64_t PerformanceAmount = 0;  // fen
    int64_t CommissionRateBp = 0;
    int64_t CommissionAmount = 0;  // fen
    std::chrono::system_clock::time_point SetAt{};
    std::vector<CommissionEmployeeResponse> Employees;

    static constexpr auto Schema() {
        using R = TradeCommissionSummaryResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionSummaryResponse",
                            v::Field("CommissionMode", &R::CommissionMode, "commissionMode"),
                            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode"),
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionRateBp", &R::CommissionRateBp, "commissionRateBp"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("SetAt", &R::SetAt, "setAt"), v::Field("Employees", &R::Employees, "employees"));
    }
};

// Whether a trade's answer carries its commission.
enum class CommissionView { Hidden, Shown };

// The deltas as stored. PayChannel is "cash" for a trade stored without
// one. Commission is absent (its key left out) unless the viewer may see
// commissions and the trade has one.
struct TradeResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    model::TradeAction Type;
    uint64_t MemberID = 0;
    TradeMemberResponse Member;
    int64_t BalanceDelta = 0;
    int64_t CashDelta = 0;
    int64_t CardDelta = 0;
    int64_t GiftDelta = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::optional<uint64_t> BillID;
    std::optional<uint64_t> RechargeID;
    std::optional<uint64_t> WithdrawalID;
    std::optional<uint64_t> TimesCardID;
    std::string CardDesc;
    std::string CardName;
    std::string CardDetail;
    // A recharge's amounts as its row stored them; null on other rows.
    std::optional<int64_t> RechargeAmt;
    std::optional<int64_t> GiftAmt;
    uint64_t AdminID = 0;
    TradeAdminResponse Admin;
    std::vector<TradeEmployeeResponse> Employees;
    std::optional<TradeCommissionSummaryResponse> Commission;

    static constexpr auto Schema() {
        using R = TradeResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "TradeResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("Type", &R::Type, "type"), v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("Member", &R::Member, "member"), v::Field("BalanceDelta", &R::BalanceDelta, "balanceDelta"),
            v::Field("CashDelta", &R::CashDelta, "cashDelta"), v::Field("CardDelta", &R::CardDelta, "cardDelta"),
            v::Field("GiftDelta", &R::GiftDelta, "giftDelta"), v::Field("PayChannel", &R::PayChannel, "payChannel"),
            v::Field("PreBalance", &R::PreBalance, "preBalance"),
            v::Field("PostBalance", &R::PostBalance, "postBalance"), v::Field("BillID", &R::BillID, "billId"),
            v::Field("RechargeID", &R::RechargeID, "rechargeId"),
            v::Field("WithdrawalID", &R::WithdrawalID, "withdrawalId"),
            v::Field("TimesCardID", &R::TimesCardID, "timesCardId"), v::Field("CardDesc", &R::CardDesc, "cardDesc"),
            v::Field("CardName", &R::CardName, "cardName"), v::Field("CardDetail", &R::CardDetail, "cardDetail"),
            v::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"), v::Field("GiftAmt", &R::GiftAmt, "giftAmt"),
            v::Field("AdminID", &R::AdminID, "adminId"), v::Field("Admin", &R::Admin, "admin"),
            v::Field("Employees", &R::Employees, "employees"),
            v::FieldOmittedWhenEmpty("Commission", &R::Commission, "commission"));
    }
};

struct TradeListResponse {
    int64_t Total = 0;
    std::vector<TradeResponse> List;

    static constexpr auto Schema() {
        using R = TradeListResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// What the commission window of a stored trade shows.
struct TradeCommissionSettingsResponse {
    uint64_t TradeID = 0;
    model::TradeAction Type;
    uint64_t MemberID = 0;
    std::string MemberName;  // the nickname, else the phone; "散客" for a walk-in or a member who is gone
    std::chrono::system_clock::time_point CreatedAt{};
    int64_t ActualAmount = 0;  // fen
    std::vector<CommissionEmployeeResponse> Employees;
    std::optional<TradeCommissionSummaryResponse> Commission;
    std::vector<int64_t> FixedAmountPresets;  // fen, ascending
    std::vector<int64_t> RatioPresets;        // bp, ascending

    static constexpr auto Schema() {
        using R = TradeCommissionSettingsResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionSettingsResponse", v::Field("TradeID", &R::TradeID, "tradeId"),
                            v::Field("Type", &R::Type, "type"), v::Field("MemberID", &R::MemberID, "memberId"),
                            v::Field("MemberName", &R::MemberName, "memberName"),
                            v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("ActualAmount", &R::ActualAmount, "actualAmount"),
                            v::Field("Employees", &R::Employees, "employees"),
                            v::Field("Commission", &R::Commission, "commission"),
                            v::Field("FixedAmountPresets", &R::FixedAmountPresets, "fixedAmountPresets"),
                            v::Field("RatioPresets", &R::RatioPresets, "ratioPresets"));
    }
};

struct TradeCommissionPreviewEmployeeResponse {
    uint64_t EmployeeID = 0;
    int64_t CommissionAmount = 0;

    static constexpr auto Schema() {
        using R = TradeCommissionPreviewEmployeeResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionPreviewEmployeeResponse",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"));
    }
};

// New commission settings for a stored trade.
struct TradeCommissionPreviewRequest : CommissionInput {
    uint64_t TradeID = 0;

    static constexpr auto Schema() {
        using R = TradeCommissionPreviewRequest;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionPreviewRequest",
                            v::Field("TradeID", &R::TradeID, "tradeId", "required", "交易"),
                            v::Embed<CommissionInput>("CommissionSettingsFields"));
    }
};

// Commission settings for the sale being entered, before it has a trade.
struct CheckoutCommissionPreviewRequest : CommissionInput {
    int64_t ActualAmount = 0;  // fen; 0 allowed, a performance of 0

    static constexpr auto Schema() {
        using R = CheckoutCommissionPreviewRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "CheckoutCommissionPreviewRequest",
            v::Field("ActualAmount", &R::ActualAmount, "actualAmount", "omitempty,min=1,max=10000000", "实收金额"),
            v::Embed<CommissionInput>("CommissionSettingsFields"));
    }
};

// The planned figures, nothing written.
struct TradeCommissionPreviewResponse {
    int64_t PerformanceAmount = 0;
    int64_t CommissionAmount = 0;
    std::vector<TradeCommissionPreviewEmployeeResponse> Employees;  // in the plan's order

    static constexpr auto Schema() {
        using R = TradeCommissionPreviewResponse;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionPreviewResponse",
                            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount"),
                            v::Field("CommissionAmount", &R::CommissionAmount, "commissionAmount"),
                            v::Field("Employees", &R::Employees, "employees"));
    }
};

// Each attribution row of a trade with its share and amount, in the trade's
// order (by employee id).
std::vector<CommissionEmployeeResponse> CommissionEmployeesOf(const model::Trade& t);
// The trade's commission with those rows; none when it has no commission row.
std::optional<TradeCommissionSummaryResponse> CommissionSummaryOf(const model::Trade& t);
// A trade with its relations loaded, as the screens read it.
TradeResponse TradeResponseOf(const model::Trade& t, CommissionView view);

}  // namespace tellam::service
