#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

// The requests of the phone API's business routes, as the phone sends them.
// Money is in fen; a rule "omitempty,…" checks only a value that is not
// zero, so 0, "" and an absent key pass it.
namespace tellam::controller {

namespace vd = infra::validator;

// The member search's query string, as read from it.
struct MobileMemberListQuery {
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;

    static constexpr auto Schema() {
        using R = MobileMemberListQuery;
        return vd::Record<R>("MobileMemberListQuery", vd::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                             vd::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=50", "每页条数"),
                             vd::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"));
    }
};

// The member comes from the path, never from the body.
struct MobileRechargeRequest {
    uint64_t PackID = 0;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    model::PayChannel PayChannel{""};
    std::string Remark;

    static constexpr auto Schema() {
        using R = MobileRechargeRequest;
        return vd::Record<R>(
            "MobileRechargeRequest", vd::Field("PackID", &R::PackID, "packId", "omitempty,min=1", "充值套餐"),
            vd::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt", "omitempty,min=1,max=10000000", "充值金额"),
            vd::Field("GiftAmt", &R::GiftAmt, "giftAmt", "min=0,max=10000000", "赠送金额"),
            vd::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"),
            vd::Field("Remark", &R::Remark, "remark", "max=255", "备注"));
    }
};

struct MobileBillItemInput {
    uint64_t ItemID = 0;
    int64_t Quantity = 0;  // 0: one

    static constexpr auto Schema() {
        using R = MobileBillItemInput;
        return vd::Record<R>("MobileBillItemInput", vd::Field("ItemID", &R::ItemID, "itemId", "required", "消费项目"),
                             vd::Field("Quantity", &R::Quantity, "quantity", "omitempty,min=1,max=999", "数量"));
    }
};

struct MobileBillCalculateRequest {
    uint64_t MemberID = 0;  // 0: a walk-in customer
    std::vector<MobileBillItemInput> Items;
    int64_t TotalAmount = 0;  // the amount to bill when there are no items
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType{""};

    static constexpr auto Schema() {
        using R = MobileBillCalculateRequest;
        return vd::Record<R>(
            "MobileBillCalculateRequest", vd::Field("MemberID", &R::MemberID, "memberId"),
            vd::Field("Items", &R::Items, "items", "omitempty,dive"),
            vd::Field("TotalAmount", &R::TotalAmount, "totalAmount", "omitempty,min=1,max=10000000", "应付金额"),
            vd::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt", "omitempty,min=1", "减免金额"),
            vd::Field("RoundingType", &R::RoundingType, "roundingType", "omitempty,oneof", "抹零类型"));
    }
};

struct MobileBillCheckoutRequest {
    uint64_t MemberID = 0;
    std::vector<MobileBillItemInput> Items;
    int64_t TotalAmount = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType{""};
    int64_t CashPay = 0;  // the part paid through an outside channel
    model::PayChannel PayChannel{""};

    static constexpr auto Schema() {
        using R = MobileBillCheckoutRequest;
        return vd::Record<R>(
            "MobileBillCheckoutRequest", vd::Field("MemberID", &R::MemberID, "memberId"),
            vd::Field("Items", &R::Items, "items", "omitempty,dive"),
            vd::Field("TotalAmount", &R::TotalAmount, "totalAmount", "omitempty,min=1,max=10000000", "应付金额"),
            vd::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt", "omitempty,min=1", "减免金额"),
            vd::Field("RoundingType", &R::RoundingType, "roundingType", "omitempty,oneof", "抹零类型"),
            vd::Field("CashPay", &R::CashPay, "cashPay", "omitempty,min=1", "外部收款"),
            vd::Field("PayChannel", &R::PayChannel, "payChannel", "omitempty,oneof", "收款方式"));
    }
};

}  // namespace tellam::controller
