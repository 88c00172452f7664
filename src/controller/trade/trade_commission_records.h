#pragma once

// The requests of the commission methods of the bound service "Trade" that
// only the controller decodes; the answers are the service's
// (service/trade/trade_records.h).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/bill/bill_records.h"
#include "infra/validator/schema.h"
#include "model/enums.h"
#include "service/staff/commission_plan.h"

namespace tellam::controller {

// A share as every commission request carries it; the same record as the
// sales' drafts, so that a share reads alike wherever it is sent.
using TradeCommissionShareRequest = PrepaidCommissionShareInput;

// The settings every commission request carries; the trade or the amount
// of the sale being entered comes on top.
struct CommissionSettingsFields {
    std::vector<uint64_t> EmployeeIDs;
    model::CommissionMode CommissionMode;
    model::CommissionPerformanceMode PerformanceMode;
    int64_t PerformanceAmount = 0;  // fen, with "specified"
    int64_t CommissionRateBp = 0;   // with "ratio"
    int64_t FixedAmount = 0;        // fen, with "fixed"
    std::vector<TradeCommissionShareRequest> Shares;

    // The planner's input, every field and share as sent, for `tradeID`.
    service::CommissionInput ToInput(uint64_t tradeID) const;

    static constexpr auto Schema() {
        using R = CommissionSettingsFields;
        namespace v = infra::validator;
        return v::Record<R>(
            "CommissionSettingsFields",
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("CommissionMode", &R::CommissionMode, "commissionMode", "required,oneof",
                     "提成算法"),
            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode", "required,oneof",
                     "业绩金额口径"),
            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount", "omitempty,min=1,max=10000000",
                     "指定业绩金额"),
            v::Field("CommissionRateBp", &R::CommissionRateBp, "commissionRateBp", "omitempty,min=1,max=10000",
                     "提成比例"),
            v::Field("FixedAmount", &R::FixedAmount, "fixedAmount", "omitempty,min=1,max=10000000", "固定提成金额"),
            v::Field("Shares", &R::Shares, "shares", "omitempty,max=20,dive", "员工分成"));
    }
};

struct TradeCommissionPreviewRequest : CommissionSettingsFields {
    uint64_t TradeID = 0;

    static constexpr auto Schema() {
        using R = TradeCommissionPreviewRequest;
        namespace v = infra::validator;
        return v::Record<R>("TradeCommissionPreviewRequest",
                            v::Field("TradeID", &R::TradeID, "tradeId", "required", "交易"),
                            v::Embed<CommissionSettingsFields>("CommissionSettingsFields"));
    }
};

struct CheckoutCommissionPreviewRequest : CommissionSettingsFields {
    int64_t ActualAmount = 0;  // fen; 0 allowed, a performance of 0

    static constexpr auto Schema() {
        using R = CheckoutCommissionPreviewRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "CheckoutCommissionPreviewRequest",
            v::Field("ActualAmount", &R::ActualAmount, "actualAmount", "omitempty,min=1,max=10000000", "实收金额"),
            v::Embed<CommissionSettingsFields>("CommissionSettingsFields"));
    }
};

// The draft of the sale being entered: the very draft the sale will carry.
using CheckoutCommissionDraftRequest = PrepaidCommissionInput;

// What the page that enters a sale hands to the commission window.
struct CheckoutCommissionWindowRequest {
    std::string RequestID;
    std::string Opener;  // the opener's window name
    model::CheckoutCommissionScene Scene;
    int64_t ActualAmount = 0;  // fen
    std::string MemberName;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<CheckoutCommissionDraftRequest> Commission;

    static constexpr auto Schema() {
        using R = CheckoutCommissionWindowRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "CheckoutCommissionWindowRequest",
            v::Field("RequestID", &R::RequestID, "requestId", "required,max=64,alphanum", "请求标识"),
            v::Field("Opener", &R::Opener, "opener", "required,max=64", "调用方窗口"),
            v::Field("Scene", &R::Scene, "scene", "omitempty,oneof", "录入场景"),
            v::Field("ActualAmount", &R::ActualAmount, "actualAmount", "min=0,max=10000000", "实收金额"),
            v::Field("MemberName", &R::MemberName, "memberName", "max=50", "会员名称"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

}  // namespace tellam::controller
