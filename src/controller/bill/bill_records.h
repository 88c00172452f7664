#pragma once

// The requests of the bound service "Bill" that only it decodes; the cart,
// the list filters and every answer are the service's own records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/bill.h"
#include "model/enums.h"
#include "service/bill/bill_records.h"
#include "service/staff/commission_plan.h"

namespace tellam::controller {

// A balance and outside-channel checkout: the cart, then how it is paid
// and who served.
struct BillCheckoutRequest : service::BillCalculateRequest {
    int64_t CashPay = 0;  // fen paid through the outside channel
    model::PayChannel PayChannel{""};
    uint64_t PendingOrderID = 0;  // 0: no held order
    std::vector<uint64_t> EmployeeIDs;
    std::optional<service::PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = BillCheckoutRequest;
        namespace v = infra::validator;
        return v::Record<R>(
            "BillCheckoutRequest", v::Embed<service::BillCalculateRequest>("BillCalculateRequest"),
            v::Field("CashPay", &R::CashPay, "cashPay", "omitempty,min=1", "外部收款"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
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
    std::optional<service::PrepaidCommissionInput> Commission;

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

// The till's cart, held for later.
struct PendingOrderSaveRequest : service::BillCalculateRequest {
    uint64_t ID = 0;  // 0: a new held order

    static constexpr auto Schema() {
        using R = PendingOrderSaveRequest;
        namespace v = infra::validator;
        return v::Record<R>("PendingOrderSaveRequest", v::Field("ID", &R::ID, "id"),
                            v::Embed<service::BillCalculateRequest>("BillCalculateRequest"));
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

}  // namespace tellam::controller
