/*
 * Plain data records for the requests and answers about bills and held orders. Each record carries
 * a static Schema that pairs its members with their outside names and, for requests, with the
 * rules and Chinese labels of the checks. Checkouts and held orders extend the cart request and
 * embed its schema, so a cart field added there reaches all three. Answers are built from the
 * stored models by the Of functions. A new field therefore needs its member, its Schema entry and,
 * in an answer, its copy in Of.
 */
#pragma once

// The bills as every page, the receipts and the message texts read them, and
// the requests the pricing, the checkouts, the after-sale and the held
// orders take as sent; declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/admin.h"
#include "model/bill.h"
#include "model/member.h"
#include "model/enums.h"
#include "model/pending_order.h"
#include "service/party_records.h"
#include "service/staff/staff_records.h"

namespace tellam::service {

// The kind of a finished checkout, as the announcer and the receipts take it.
enum class CheckoutKind : int {
    // The numbers are written out, so reordering the kinds changes none of them.
    Ordinary = 0,
    TimesCard = 1,  // paid with a count card
};

// One cart line as the till sends it.
struct BillCheckoutItemInput {
    uint64_t ItemID = 0;
    int64_t Quantity = 0;               // below 1 counts as 1
    // A plain integer could not tell "not sent" from 0, and the two mean opposite things here: use
    // gifts freely, or use none.
    std::optional<int64_t> GiftTimes;  // absent: as many gift uses as possible; 0: none; n: at most n

    // Being a function body, this sees the class as complete, so it can take pointers to the
    // members and hand the type itself to the validator.
    static constexpr auto Schema() {
        using R = BillCheckoutItemInput;
        namespace v = infra::validator;
        // An ItemID of 0 counts as missing and is refused. A Quantity of 0 counts as empty and
        // skips its range, which is how it can reach the "counts as 1" rule; otherwise 1 to 999
        // passes.
        return v::Record<R>("BillCheckoutItemInput", v::Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"),
                            v::Field("Quantity", &R::Quantity, "quantity", "omitempty,min=1,max=999", "数量"),
                            v::Field("GiftTimes", &R::GiftTimes, "giftTimes", "omitempty,min=0,max=999",
                                     "赠送抵扣次数"));
    }
};

// A cart to price; also the first fields of a checkout and of a held order.
struct BillCalculateRequest {
    uint64_t MemberID = 0;  // 0: walk-in customer
    std::vector<BillCheckoutItemInput> Items;
    // The order matters: the cart lists its timed lines in the order sent, after the item lines.
    std::vector<uint64_t> TimedServiceIDs;
    int64_t TotalAmount = 0;  // fen; the custom amount of a cart without items and timed services
    // In fen, taken off after the discount and before the rounding.
    int64_t ReductionAmt = 0;
    // The type is written with its namespace because the member bears the same name and hides it
    // inside the class. The same holds for the other enum members in these records.
    model::RoundingType RoundingType{""};  // empty: to the fen

    static constexpr auto Schema() {
        using R = BillCalculateRequest;
        namespace v = infra::validator;
        // The rules before "dive" apply to the list and those after it to each element: at most
        // 100 timed services, with each ID at least 1. TotalAmount goes up to 10000000 fen, which
        // is 100000 yuan. ReductionAmt has no upper bound here, since its limit depends on the
        // priced cart; computePricing refuses one that reaches the payable amount.
        return v::Record<R>(
            "BillCalculateRequest", v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("Items", &R::Items, "items", "omitempty,dive"),
            v::Field("TimedServiceIDs", &R::TimedServiceIDs, "timedServiceIds", "omitempty,max=100,dive,min=1",
                     "计时服务"),
            v::Field("TotalAmount", &R::TotalAmount, "totalAmount", "omitempty,min=1,max=10000000", "应付金额"),
            v::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt", "omitempty,min=1", "减免金额"),
            v::Field("RoundingType", &R::RoundingType, "roundingType", "omitempty,oneof", "抹零类型"));
    }
};

// The bill list's filters; a zero value filters nothing.
struct BillListRequest {
    // The default 0 is not a page number but "not sent"; omitempty lets it pass although min=1
    // follows.
    int64_t Page = 0;      // 0: the first page
    int64_t PageSize = 0;  // 0: ten
    uint64_t MemberID = 0;
    model::BillStatus Status{""};
    model::PayChannel PayChannel{""};
    std::string Keyword;
    // Kept as text, so that an empty string can mean an open end of the range.
    std::string StartDate;  // YYYY-MM-DD, both end days included
    std::string EndDate;
    uint64_t TimesCardID = 0;

    static constexpr auto Schema() {
        using R = BillListRequest;
        namespace v = infra::validator;
        // Each field is checked by itself. A PageSize of 100 passes and 101 is refused; the dates
        // are checked for their format, not against each other.
        return v::Record<R>(
            "BillListRequest", v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
            v::Field("MemberID", &R::MemberID, "memberId", "omitempty,min=1", "会员"),
            v::Field("Status", &R::Status, "status", "omitempty,oneof", "状态"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"),
            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"),
            v::Field("TimesCardID", &R::TimesCardID, "timesCardId", "omitempty,min=1", "计次卡"));
    }
};

// A balance and outside-channel checkout: the cart, then how it is paid
// and who served.
struct BillCheckoutRequest : BillCalculateRequest {
    // Only the outside share is sent. The priced bill keeps PaidAmount = BalancePay + CashPay, so
    // 300 here against 800 to pay leaves 500 for the balance.
    int64_t CashPay = 0;  // fen paid through the outside channel
    model::PayChannel PayChannel{""};
    uint64_t PendingOrderID = 0;  // 0: no held order
    std::vector<uint64_t> EmployeeIDs;
    // Absent is distinct from a commission sent with zero values.
    std::optional<PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = BillCheckoutRequest;
        namespace v = infra::validator;
        // This Schema hides the inherited one, so the cart's fields and their rules have to be
        // brought in through Embed. For EmployeeIDs, "unique" refuses an employee named twice, and
        // the list holds at most 20.
        return v::Record<R>(
            "BillCheckoutRequest", v::Embed<BillCalculateRequest>("BillCalculateRequest"),
            v::Field("CashPay", &R::CashPay, "cashPay", "omitempty,min=1", "外部收款"),
            v::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            v::Field("PendingOrderID", &R::PendingOrderID, "pendingOrderId"),
            v::Field("EmployeeIDs", &R::EmployeeIDs, "employeeIds", "omitempty,max=20,unique,dive,min=1", "业绩归属"),
            v::Field("Commission", &R::Commission, "commission"));
    }
};

// A checkout against a count card: one item, some uses.
struct TimesCardCheckoutRequest {
    // Required here, unlike in BillCalculateRequest, where 0 stands for a walk-in customer: a
    // count card checkout cannot do without a member.
    uint64_t MemberID = 0;
    uint64_t ItemID = 0;
    uint64_t TimesCardID = 0;
    // The default 0 fails "required", so leaving the field out is an error rather than a single
    // use.
    int64_t UseCount = 0;
    uint64_t PendingOrderID = 0;
    std::vector<uint64_t> EmployeeIDs;
    std::optional<PrepaidCommissionInput> Commission;

    static constexpr auto Schema() {
        using R = TimesCardCheckoutRequest;
        namespace v = infra::validator;
        // Stands apart from the cart request: no money amount, reduction or rounding can be sent
        // with a count card. PendingOrderID has no rule, as 0 is a valid value for it, and the
        // employee rules match those of BillCheckoutRequest.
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

// Names the bill to cancel by ID, which must not be 0; the remark may stay empty and is otherwise
// limited to 255.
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

// Gives the two shares of a refund separately, so that it can go wholly to one side: 500 and 0
// sends 500 fen to the balance and nothing outside. The rules here see only the request, so they
// cannot compare the shares with what the bill was paid.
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
struct PendingOrderSaveRequest : BillCalculateRequest {
    // Any other value names the held order the request is about.
    uint64_t ID = 0;  // 0: a new held order

    static constexpr auto Schema() {
        using R = PendingOrderSaveRequest;
        namespace v = infra::validator;
        // ID carries no "required", because that would refuse 0 and with it every new held order.
        // The cart part follows the same rules as in a pricing request.
        return v::Record<R>("PendingOrderSaveRequest", v::Field("ID", &R::ID, "id"),
                            v::Embed<BillCalculateRequest>("BillCalculateRequest"));
    }
};

// One line of a bill answer, taken from the bill's own stored line, with the unit price in fen.
// BillResponse::Of fills it by position, so the member order is part of its contract: UnitPrice,
// Quantity and GiftTimes share one type, and swapping two of them would still compile while mixing
// up the values.
struct BillItemResponse {
    uint64_t ID = 0;
    std::string ItemName;
    int64_t UnitPrice = 0;
    model::PriceType PriceType;
    int64_t Quantity = 0;
    int64_t GiftTimes = 0;
    model::BillItemSource SourceType;
    uint64_t SourceID = 0;
    std::string SourceDesc;

    static constexpr auto Schema() {
        using R = BillItemResponse;
        namespace v = infra::validator;
        return v::Record<R>("BillItemResponse", v::Field("ID", &R::ID, "id"),
                            v::Field("ItemName", &R::ItemName, "itemName"),
                            v::Field("UnitPrice", &R::UnitPrice, "unitPrice"),
                            v::Field("PriceType", &R::PriceType, "priceType"),
                            v::Field("Quantity", &R::Quantity, "quantity"),
                            v::Field("GiftTimes", &R::GiftTimes, "giftTimes"),
                            v::Field("SourceType", &R::SourceType, "sourceType"),
                            v::Field("SourceID", &R::SourceID, "sourceId"),
                            v::Field("SourceDesc", &R::SourceDesc, "sourceDesc"));
    }
};

// Money in fen. BalancePay is always PaidAmount - CashPay; PayChannel is
// "cash" for a bill stored without one.
struct BillResponse {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    model::BillStatus Status;
    uint64_t MemberID = 0;
    BillMemberResponse Member;
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    // In basis points, with 10000 for no discount: 8800 leaves 88 percent of the discountable
    // amount to pay.
    int64_t DiscountRate = 10000;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t RoundingAmt = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    uint64_t AdminID = 0;
    // Not optional, unlike CancelAdmin: when the admin was not loaded it is sent with default
    // values, while AdminID still holds the stored ID.
    BillAdminResponse Admin;
    int64_t RefundBalance = 0;
    int64_t RefundCash = 0;
    std::string CancelRemark;
    std::optional<BillAdminResponse> CancelAdmin;  // null when not loaded
    uint64_t TimesCardID = 0;
    // Name and detail are worked out from the card ID and TimesCardDesc for display; TimesCardDesc
    // itself is passed on as stored.
    std::string TimesCardName;
    std::string TimesCardDetail;
    std::string TimesCardDesc;
    int64_t CardDeductAmt = 0;
    int64_t GiftDeductAmt = 0;
    std::vector<BillItemResponse> Items;

    // From a bill with its relations loaded; the one place a bill becomes
    // its answer.
    static BillResponse Of(const model::Bill& b);

    static constexpr auto Schema() {
        using R = BillResponse;
        namespace v = infra::validator;
        // The entries have no rules or labels, since this record is built from a stored bill and
        // not taken from a request.
        return v::Record<R>(
            "BillResponse", v::Field("ID", &R::ID, "id"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            v::Field("Status", &R::Status, "status"), v::Field("MemberID", &R::MemberID, "memberId"),
            v::Field("Member", &R::Member, "member"), v::Field("TotalAmount", &R::TotalAmount, "totalAmount"),
            v::Field("PaidAmount", &R::PaidAmount, "paidAmount"),
            v::Field("DiscountRate", &R::DiscountRate, "discountRate"),
            v::Field("DiscountAmt", &R::DiscountAmt, "discountAmt"),
            v::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt"),
            v::Field("RoundingType", &R::RoundingType, "roundingType"),
            v::Field("RoundingAmt", &R::RoundingAmt, "roundingAmt"),
            v::Field("BalancePay", &R::BalancePay, "balancePay"), v::Field("CashPay", &R::CashPay, "cashPay"),
            v::Field("PayChannel", &R::PayChannel, "payChannel"),
            v::Field("PreBalance", &R::PreBalance, "preBalance"),
            v::Field("PostBalance", &R::PostBalance, "postBalance"), v::Field("AdminID", &R::AdminID, "adminId"),
            v::Field("Admin", &R::Admin, "admin"), v::Field("RefundBalance", &R::RefundBalance, "refundBalance"),
            v::Field("RefundCash", &R::RefundCash, "refundCash"),
            v::Field("CancelRemark", &R::CancelRemark, "cancelRemark"),
            v::Field("CancelAdmin", &R::CancelAdmin, "cancelAdmin"),
            v::Field("TimesCardID", &R::TimesCardID, "timesCardId"),
            v::Field("TimesCardName", &R::TimesCardName, "timesCardName"),
            v::Field("TimesCardDetail", &R::TimesCardDetail, "timesCardDetail"),
            v::Field("TimesCardDesc", &R::TimesCardDesc, "timesCardDesc"),
            v::Field("CardDeductAmt", &R::CardDeductAmt, "cardDeductAmt"),
            v::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"), v::Field("Items", &R::Items, "items"));
    }
};

// Pairs a count with bills in their full form, lines included, so a list entry has the same fields
// as a single bill.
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

// One line of a held order, without a price. PendingOrderResponse::Of fills it by position, so the
// order of ID, name and quantity must stay as it is there.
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
    model::PendingOrderStatus Status;
    uint64_t MemberID = 0;
    std::string MemberName;
    model::PendingOrderMode Mode;
    int64_t TotalAmount = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    // In fen, as stored with the order; converting the order does not price the cart again, so the
    // figure is only as fresh as the stored one.
    int64_t EstimatedAmount = 0;
    std::vector<PendingOrderItemResponse> Items;
    // Only the IDs are given, in their stored order; names and durations of the timed services are
    // not part of this answer.
    std::vector<uint64_t> TimedServiceIDs;
    std::string AdminName;
    // A point in time without a zone, as is UpdatedAt; turning it into a local date is left to
    // whoever shows it.
    std::chrono::system_clock::time_point CreatedAt{};
    std::chrono::system_clock::time_point UpdatedAt{};

    // The one place a held order becomes its answer.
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

}  // namespace tellam::service
