/*
 * Declares the records a bill is sent out as, each with a Schema that ties its C++ members to JSON
 * keys. BillResponse::Of fills a bill and its lines from the model, and the schema then drives the
 * encoding, with the nested member, admin and item records described by schemas of their own. A
 * new field needs three changes: the member, its Schema entry and the copy in Of.
 */
#pragma once

// The shape of a bill as every page, the receipt printer and the message
// texts read it, declared once. Kept apart from the bound service "Bill" so
// that the follow-ups of a checkout can read it without depending on it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/bill.h"
#include "service/party_records.h"

namespace tellam::controller {

// The kind of a finished checkout, as the announcer and the receipts take it.
enum class CheckoutKind : int {
    // The values are written out, so reordering the names doesn't change the numbers behind them.
    Ordinary = 0,
    TimesCard = 1,  // paid with a count card
};

using service::BillAdminResponse;
using service::BillMemberResponse;

// One line of a bill. Of builds it by position, so the order of these members is part of the
// contract, and a new one belongs at the end unless Of changes with it.
struct BillItemResponse {
    uint64_t ID = 0;
    std::string ItemName;
    // In fen, for a single unit; Quantity is held apart and not multiplied in.
    int64_t UnitPrice = 0;
    // The text of the model's enumeration, as is SourceType below.
    std::string PriceType;
    int64_t Quantity = 0;
    int64_t GiftTimes = 0;
    std::string SourceType;
    uint64_t SourceID = 0;
    std::string SourceDesc;

    // Only fields listed here reach the JSON. A member left out would compile and silently be
    // missing from the answer.
    static constexpr auto Schema() {
        using R = BillItemResponse;
        namespace v = infra::validator;
        // The third argument is the key the pages see. It is spelled by hand, as in "sourceId" for
        // SourceID, so renaming a member doesn't rename the key.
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
    // Default-constructed, this is the clock's epoch until Of copies the bill's own time.
    std::chrono::system_clock::time_point CreatedAt{};
    std::string Status;
    uint64_t MemberID = 0;
    // Not optional, unlike CancelAdmin. A bill without a loaded member carries an empty record
    // with id 0, so a reader has to test the id.
    BillMemberResponse Member;
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t DiscountRate = 10000;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    std::string RoundingType;
    int64_t RoundingAmt = 0;
    // Worked out in Of from the two amounts around it. Code that fills this record by other means
    // must keep the relation itself.
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    std::string PayChannel;
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    // Copied from the bill even when Admin below wasn't loaded, so the id can be known while the
    // names are empty.
    uint64_t AdminID = 0;
    BillAdminResponse Admin;
    int64_t RefundBalance = 0;
    int64_t RefundCash = 0;
    std::string CancelRemark;
    std::optional<BillAdminResponse> CancelAdmin;  // null when not loaded
    uint64_t TimesCardID = 0;
    // Name and detail are both split from TimesCardDesc by the model's rules, while TimesCardDesc
    // itself is passed on unchanged.
    std::string TimesCardName;
    std::string TimesCardDetail;
    std::string TimesCardDesc;
    int64_t CardDeductAmt = 0;
    int64_t GiftDeductAmt = 0;
    // In the order the bill's loaded lines have; Of doesn't sort them.
    std::vector<BillItemResponse> Items;

    // From a bill with its relations loaded.
    static BillResponse Of(const model::Bill& b);

    static constexpr auto Schema() {
        using R = BillResponse;
        namespace v = infra::validator;
        // The keys are declared in member order, and the encoder writes them in that order, so
        // moving an entry changes the order of the JSON.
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

}  // namespace tellam::controller
