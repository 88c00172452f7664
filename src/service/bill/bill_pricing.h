#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "infra/validator/schema.h"
#include "model/bill_item.h"
#include "model/enums.h"
#include "model/gift_allocation.h"
#include "model/member.h"
#include "model/timed_service.h"
#include "repository/bill/bill_repository.h"

// The figures of a priced cart. Money is in fen, ratios in basis points
// (10000: no discount); every sum and product is checked, so an amount out
// of range fails the pricing instead of wrapping.
namespace tellam::service {

inline const Error ErrReductionTooLarge = Error::New("减免金额不能大于或等于折后应付金额");

inline constexpr int64_t kFullRate = 10000;

using repository::BillTimedSettlement;

// A cart turned into bill lines, before reduction and rounding.
struct BillCart {
    std::optional<model::Member> member;  // with its level; none for a walk-in customer
    std::vector<model::BillItem> items;   // item lines in cart order, then timed lines in request order
    int64_t grossBase = 0;                // quantity times unit price over the item lines
    int64_t giftDeductAmt = 0;            // of the item lines, covered by gift uses
    int64_t discountBase = 0;             // grossBase less the gift deduction: what the discount applies to
    std::vector<model::GiftLine> giftLines;
    std::vector<model::GiftAllocationInput> giftAllocs;  // ItemIndex: position in `items`
    int64_t nonDiscountBase = 0;                         // the timed lines, never discounted
    int64_t totalAmount = 0;                             // grossBase + nonDiscountBase, or the custom amount
    int64_t rate = kFullRate;
    std::vector<BillTimedSettlement> timedSettlements;
};

// For every cart: TotalAmount = GiftDeductAmt + DiscountAmt + ReductionAmt +
// RoundingAmt + PaidAmount, and PaidAmount = BalancePay + CashPay. The till
// and the phone page read it as it is.
struct BillPricing {
    uint64_t MemberID = 0;
    int64_t MemberBalance = 0;
    int64_t TotalAmount = 0;
    int64_t DiscountRate = kFullRate;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t RoundingAmt = 0;
    int64_t GiftDeductAmt = 0;
    std::vector<model::GiftLine> GiftItems;
    int64_t PaidAmount = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;

    static constexpr auto Schema() {
        using R = BillPricing;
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

// The figures of `cart` with a reduction and a rounding ("jiao", "yuan",
// "ten"; anything else is "fen"). The discount drops the fraction of a fen
// in the customer's favour; rounding always goes down. A reduction must lie
// below the payable amount (and be 0 when nothing is payable), so that it
// never brings a bill with something to pay down to 0. Leaves MemberID,
// MemberBalance, BalancePay and CashPay to the caller.
[[nodiscard]] Result<BillPricing> computePricing(const BillCart& cart, int64_t reduction,
                                                 std::string_view roundingType);

// "1 小时 2 分 5 秒": the parts that are not 0, seconds alone when all are;
// a negative value counts as 0.
std::string timedDurationText(int64_t seconds);

// The source description of a timed line: "计时服务 #<id> · <table> · 时长
// <duration>", then " · 结束 YYYY-MM-DD HH:MM" in local time when it has
// ended; at most 255 characters. Time points carry no zone of their own:
// the end shows in the process's local zone, the shop's.
std::string timedServiceSourceDesc(const model::TimedService& s);

}  // namespace tellam::service
