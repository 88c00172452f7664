#pragma once

// The requests and answers of the bound service "Bill", declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "controller/bill_response/bill_response.h"
#include "infra/validator/schema.h"
#include "model/bill.h"
#include "model/enums.h"
#include "model/pending_order.h"
#include "service/bill/bill_service.h"

namespace tellam::controller {

// One cart line as the till sends it.
struct BillCheckoutItemInput {
    uint64_t ItemID = 0;
    int64_t Quantity = 0;               // 0: one
    std::optional<int64_t> GiftTimes;  // null: as many gift uses as the member has

    static constexpr auto Schema() {
        using R = BillCheckoutItemInput;
        namespace v = infra::validator;
        return v::Record<R>("BillCheckoutItemInput", v::Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"),
                            v::Field("Quantity", &R::Quantity, "quantity", "omitempty,min=1,max=999", "数量"),
                            v::Field("GiftTimes", &R::GiftTimes, "giftTimes", "omitempty,min=0,max=999",
                                     "赠送抵扣次数"));
    }
};

// A cart to price; also the first fields of a checkout.
struct BillCalculateRequest {
    uint64_t MemberID = 0;  // 0: walk-in customer
    std::vector<BillCheckoutItemInput> Items;
    std::vector<uint64_t> TimedServiceIDs;
    int64_t TotalAmount = 0;  // fen; the amount of a cart without lines
    int64_t ReductionAmt = 0;
    std::string RoundingType;

    // The service's pricing input: the lines in order, every field as sent.
    service::BillCalculateInput Cart() const;

    static constexpr auto Schema() {
        using R = BillCalculateRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillCalculateRequest", v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("Items", &R::Items, "items", "omitempty,dive"),
            v::Field("TimedServiceIDs", &R::TimedServiceIDs, "timedServiceIds", "omitempty,max=100,dive,min=1",
                     "计时服务"),
            v::Field("TotalAmount", &R::TotalAmount, "totalAmount", "omitempty,min=1,max=10000000", "应付金额"),
            v::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt", "omitempty,min=1", "减免金额"),
            v::Field("RoundingType", &R::RoundingType, "roundingType", "omitempty,oneof=ten yuan jiao fen",
                     "抹零类型"));
    }
};

struct PrepaidCommissionShareInput {
    uint64_t EmployeeID = 0;
    int64_t ShareBp = 0;

    static constexpr auto Schema() {
        using R = PrepaidCommissionShareInput;
        namespace v = infra::validator;
        return v::Record<R>("PrepaidCommissionShareInput",
                            v::Field("EmployeeID", &R::EmployeeID, "employeeId", "required,min=1", "员工"),
                            v::Field("ShareBp", &R::ShareBp, "shareBp", "min=0,max=10000", "分成比例"));
    }
};

// A commission set at the moment of sale (checkout, recharge, card opening).
struct PrepaidCommissionInput {
    std::string PerformanceMode;
    int64_t PerformanceAmount = 0;  // fen
    std::string CommissionMode;
    int64_t CommissionRateBp = 0;
    int64_t FixedAmount = 0;  // fen
    std::vector<PrepaidCommissionShareInput> Shares;

    // The service's draft, every field and share as sent.
    service::PrepaidCommissionInput ToService() const;

    static constexpr auto Schema() {
        using R = PrepaidCommissionInput;
        namespace v = infra::validator;
        return v::Record<R>(
            "PrepaidCommissionInput",
            v::Field("PerformanceMode", &R::PerformanceMode, "performanceMode", "required,oneof=actual specified",
                     "业绩金额口径"),
            v::Field("PerformanceAmount", &R::PerformanceAmount, "performanceAmount", "omitempty,min=1,max=10000000",
                     "指定业绩金额"),
            v::Field("CommissionMode", &R::CommissionMode, "commissionMode", "required,oneof=ratio fixed none",
                     "提成算法"),
            v::Field("CommissionRateBp", &R::CommissionRateBp, "commissionRateBp", "omitempty,min=1,max=10000",
                     "提成比例"),
            v::Field("FixedAmount", &R::FixedAmount, "fixedAmount", "omitempty,min=1,max=10000000", "提成金额"),
            v::Field("Shares", &R::Shares, "shares", "omitempty,max=20,dive", "员工分成"));
    }
};

// A balance and outside-channel checkout: the cart, then how it is paid
// and who served.
struct BillCheckoutRequest : BillCalculateRequest {
    int64_t CashPay = 0;  // fen paid through the outside channel
    std::string PayChannel;
    uint64_t PendingOrderID = 0;  // 0: no held order
    std::vector<uint64_t> EmployeeIDs;
    std::optional<PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = BillCheckoutRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillCheckoutRequest", v::Embed<BillCalculateRequest>("BillCalculateRequest"),
            v::Field("CashPay", &R::CashPay, "cashPay", "omitempty,min=1", "外部收款"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof=cash wechat alipay bank",
                     "收款方式"),
            v::Field("PendingOrderID", &R::PendingOrderID, "pendingOrderId"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

// A checkout against a count card: one item, some uses.
struct TimesCardCheckoutRequest {
    uint64_t MemberID = 0;
    uint64_t ItemID = 0;
    uint64_t TimesCardID = 0;
    int64_t UseCount = 0;
    uint64_t PendingOrderID = 0;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = TimesCardCheckoutRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "TimesCardCheckoutRequest", v::Field("MemberID", &R::MemberID, "memberId", "required", "会员"),
            v::Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"),
            v::Field("TimesCardID", &R::TimesCardID, "timesCardId", "required", "计次卡"),
            v::Field("UseCount", &R::UseCount, "useCount", "required,min=1,max=9999", "本次使用次数"),
            v::Field("PendingOrderID", &R::PendingOrderID, "pendingOrderId"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

struct BillListRequest {
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    uint64_t MemberID = 0;
    std::string Status;
    std::string PayChannel;
    std::string Keyword;
    std::string StartDate;  // YYYY-MM-DD, both end days included
    std::string EndDate;
    uint64_t TimesCardID = 0;

    static constexpr auto Schema() {
        using R = BillListRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof=normal canceled refund", "状态"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof=cash wechat alipay bank",
                     "收款方式"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"),
            v::Field("TimesCardID", &R::TimesCardID, "timesCardId", "omitempty,min=1", "计次卡"));
    }
};

struct BillCancelRequest {
    uint64_t ID = 0;
    std::string Remark;

    static constexpr auto Schema() {
        using R = BillCancelRequest;
        namespace v = infra::validator;
        return v::Record<R>("BillCancelRequest", v::Field("ID", &R::ID, "id", "required", "账单"),
                            v::Field("Remark", &R::Remark, "remark", "omitempty,max=255", "撤销原因"));
    }
};

struct BillRefundRequest {
    uint64_t ID = 0;
    int64_t RefundBalance = 0;  // fen back to the balance
    int64_t RefundCash = 0;     // fen paid back outside

    static constexpr auto Schema() {
        using R = BillRefundRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillRefundRequest", v::Field("ID", &R::ID, "id", "required", "账单"),
            v::Field("RefundBalance", &R::RefundBalance, "refundBalance", "omitempty,min=1", "余额退款金额"),
            v::Field("RefundCash", &R::RefundCash, "refundCash", "omitempty,min=1", "现金退款金额"));
    }
};

struct BillGiftLineResponse {
    uint64_t ItemID = 0;
    int64_t GiftTimes = 0;
    int64_t GiftDeductAmt = 0;

    static constexpr auto Schema() {
        using R = BillGiftLineResponse;
        namespace v = infra::validator;
        return v::Record<R>("BillGiftLineResponse", v::Field("ItemID", &R::ItemID, "itemId"),
                            v::Field("GiftTimes", &R::GiftTimes, "giftTimes"),
                            v::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"));
    }
};

// A priced cart: TotalAmount = GiftDeductAmt + DiscountAmt + ReductionAmt +
// RoundingAmt + PaidAmount, PaidAmount = BalancePay + CashPay.
struct BillCalculateResponse {
    uint64_t MemberID = 0;
    int64_t TotalAmount = 0;
    int64_t DiscountRate = 10000;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    std::string RoundingType;
    int64_t RoundingAmt = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    int64_t PaidAmount = 0;
    int64_t MemberBalance = 0;
    int64_t GiftDeductAmt = 0;
    std::vector<BillGiftLineResponse> GiftItems;

    static BillCalculateResponse Of(const service::BillPricing& p);

    static constexpr auto Schema() {
        using R = BillCalculateResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillCalculateResponse", v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("TotalAmount", &R::TotalAmount, "totalAmount"),
            v::Field("DiscountRate", &R::DiscountRate, "discountRate"),
            v::Field("DiscountAmt", &R::DiscountAmt, "discountAmt"),
            v::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt"),
            v::Field("RoundingType", &R::RoundingType, "roundingType"),
            v::Field("RoundingAmt", &R::RoundingAmt, "roundingAmt"),
            v::Field("BalancePay", &R::BalancePay, "balancePay"), v::Field("CashPay", &R::CashPay, "cashPay"),
            v::Field("PaidAmount", &R::PaidAmount, "paidAmount"),
            v::Field("MemberBalance", &R::MemberBalance, "memberBalance"),
            v::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"),
            v::Field("GiftItems", &R::GiftItems, "giftItems"));
    }
};

struct BillListResponse {
    int64_t Total = 0;
    std::vector<BillResponse> List;

    static constexpr auto Schema() {
        using R = BillListResponse;
        namespace v = infra::validator;
        return v::Record<R>("BillListResponse", v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

// The till's cart, held for later.
struct PendingOrderSaveRequest : BillCalculateRequest {
    uint64_t ID = 0;  // 0: a new held order

    static constexpr auto Schema() {
        using R = PendingOrderSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("PendingOrderSaveRequest", v::Field("ID", &R::ID, "id"),
                            v::Embed<BillCalculateRequest>("BillCalculateRequest"));
    }
};

struct PendingOrderCancelRequest {
    uint64_t ID = 0;

    static constexpr auto Schema() {
        using R = PendingOrderCancelRequest;
        namespace v = infra::validator;
        return v::Record<R>("PendingOrderCancelRequest", v::Field("ID", &R::ID, "id", "required", "挂单"));
    }
};

struct PendingOrderItemResponse {
    uint64_t ItemID = 0;
    std::string ItemName;
    int64_t Quantity = 0;

    static constexpr auto Schema() {
        using R = PendingOrderItemResponse;
        namespace v = infra::validator;
        return v::Record<R>("PendingOrderItemResponse", v::Field("ItemID", &R::ItemID, "itemId"),
                            v::Field("ItemName", &R::ItemName, "itemName"),
                            v::Field("Quantity", &R::Quantity, "quantity"));
    }
};

struct PendingOrderResponse {
    uint64_t ID = 0;
    std::string Status;
    uint64_t MemberID = 0;
    std::string MemberName;
    std::string Mode;
    int64_t TotalAmount = 0;
    int64_t ReductionAmt = 0;
    std::string RoundingType;
    int64_t EstimatedAmount = 0;
    std::vector<PendingOrderItemResponse> Items;
    std::vector<uint64_t> TimedServiceIDs;
    std::string AdminName;
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    static PendingOrderResponse Of(const model::PendingOrder& o);

    static constexpr auto Schema() {
        using R = PendingOrderResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "PendingOrderResponse", v::Field("ID", &R::ID, "id"), v::Field("Status", &R::Status, "status"),
            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("MemberName", &R::MemberName, "memberName"),
            v::Field("Mode", &R::Mode, "mode"), v::Field("TotalAmount", &R::TotalAmount, "totalAmount"),
            v::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt"),
            v::Field("RoundingType", &R::RoundingType, "roundingType"),
            v::Field("EstimatedAmount", &R::EstimatedAmount, "estimatedAmount"),
            v::Field("Items", &R::Items, "items"), v::Field("TimedServiceIDs", &R::TimedServiceIDs, "timedServiceIds"),
            v::Field("AdminName", &R::AdminName, "adminName"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("UpdatedAt", &R::UpdatedAt, "updatedAt"));
    }
};

}  // namespace tellam::controller
