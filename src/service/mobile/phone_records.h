/*
 * Plain records that carry the answers, each pairing its fields with a static Schema that lists
 * them under the names used outside. The records hold values only: whoever fills one does the
 * masking, the fallback texts and the sums. List and home answers nest smaller records, which are
 * therefore declared before them. A new field has to be added twice, as a member and in Schema, or
 * code working from the schema will not know of it.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"

// The answers of the phone API's business routes, as the phone pages read
// them. Money is in fen, ratios in basis points; times travel as RFC 3339.
namespace tellam::service {

namespace vd = infra::validator;

struct MobileTrendPoint {
    // Text rather than a time point, so the day cannot shift when it is read in another time zone.
    std::string Date;  // local "YYYY-MM-DD"
    // In fen and signed, so a day can be negative.
    int64_t CashDelta = 0;

    // Static and constexpr, so the description needs no object and can be used at compile time.
    // The return type is deduced, so the body has to stay in the header.
    static constexpr auto Schema() {
        using R = MobileTrendPoint;
        // Each field is given by its member name, a pointer to it and its outside name. The
        // compiler does not check that the three agree.
        return vd::Record<R>("MobileTrendPoint", vd::Field("Date", &R::Date, "date"),
                             vd::Field("CashDelta", &R::CashDelta, "cashDelta"));
    }
};

// One entry of a list that can mix kinds of trade; Type tells them apart.
struct MobileRecentItem {
    std::string Key;
    model::TradeAction Type;
    // Starts at the clock's epoch and has no absent state, so it must be set for each entry.
    std::chrono::system_clock::time_point At{};
    int64_t Amount = 0;
    // The fallback stands in the field itself, so a reader cannot tell a walk-in customer from a
    // member without a nickname.
    std::string Nickname;  // "散客" without a member or a nickname

    static constexpr auto Schema() {
        using R = MobileRecentItem;
        return vd::Record<R>("MobileRecentItem", vd::Field("Key", &R::Key, "key"), vd::Field("Type", &R::Type, "type"),
                             vd::Field("At", &R::At, "at"), vd::Field("Amount", &R::Amount, "amount"),
                             vd::Field("Nickname", &R::Nickname, "nickname"));
    }
};

// The figures start at 0 and the lists empty, so a part that was not filled looks the same as a
// day without trade.
struct MobileHomeResponse {
    std::string StoreName;  // empty when the store cannot be read
    int64_t ConsumeAmount = 0;
    int64_t BillCount = 0;
    int64_t MemberTotal = 0;
    int64_t MemberNew = 0;
    int64_t BalancePayAmount = 0;
    int64_t CardDeductAmount = 0;
    std::vector<MobileTrendPoint> Trend;
    std::vector<MobileRecentItem> Recent;

    static constexpr auto Schema() {
        using R = MobileHomeResponse;
        // Many of these members share the type int64_t, so a pointer paired with the wrong name
        // still compiles and shows one figure under the other's name.
        return vd::Record<R>(
            "MobileHomeResponse", vd::Field("StoreName", &R::StoreName, "storeName"),
            vd::Field("ConsumeAmount", &R::ConsumeAmount, "consumeAmount"),
            vd::Field("BillCount", &R::BillCount, "billCount"), vd::Field("MemberTotal", &R::MemberTotal, "memberTotal"),
            vd::Field("MemberNew", &R::MemberNew, "memberNew"),
            vd::Field("BalancePayAmount", &R::BalancePayAmount, "balancePayAmount"),
            vd::Field("CardDeductAmount", &R::CardDeductAmount, "cardDeductAmount"),
            vd::Field("Trend", &R::Trend, "trend"), vd::Field("Recent", &R::Recent, "recent"));
    }
};

// Each field here is also in MobileMemberDetail under the same outside name. A rename has to be
// made in both, or the list and the detail page drift apart.
struct MobileMemberSummary {
    uint64_t ID = 0;
    std::string Nickname;
    std::string Phone;  // masked when ContactMasked
    // The member has the name of its type, so the type is written with model:: here and in the
    // other records that do this.
    model::Gender Gender;
    std::string LevelName;   // empty without a level
    // 8800 means 88% of the price. The initial 0 is not the value for no level, so 10000 has to be
    // written explicitly.
    int64_t Discount = 0;    // basis points; 10000 without a level
    int64_t Balance = 0;
    int64_t Points = 0;
    // Absent when there is no such time, which the epoch of a plain time point could not express
    // clearly.
    std::optional<std::chrono::system_clock::time_point> LastConsumeAt;
    std::chrono::system_clock::time_point CreatedAt{};
    // Only describes Phone and masks nothing itself, so the two must be set together. It starts as
    // true: a full number left with the default would be announced as masked.
    bool ContactMasked = true;

    static constexpr auto Schema() {
        using R = MobileMemberSummary;
        return vd::Record<R>(
            "MobileMemberSummary", vd::Field("ID", &R::ID, "id"), vd::Field("Nickname", &R::Nickname, "nickname"),
            vd::Field("Phone", &R::Phone, "phone"), vd::Field("Gender", &R::Gender, "gender"),
            vd::Field("LevelName", &R::LevelName, "levelName"), vd::Field("Discount", &R::Discount, "discount"),
            vd::Field("Balance", &R::Balance, "balance"), vd::Field("Points", &R::Points, "points"),
            vd::Field("LastConsumeAt", &R::LastConsumeAt, "lastConsumeAt"),
            vd::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            vd::Field("ContactMasked", &R::ContactMasked, "contactMasked"));
    }
};

// One page of members. Total is kept apart from List, whose size tells only how many entries this
// page has.
struct MobileMemberListResponse {
    int64_t Total = 0;
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::vector<MobileMemberSummary> List;

    static constexpr auto Schema() {
        using R = MobileMemberListResponse;
        return vd::Record<R>("MobileMemberListResponse", vd::Field("Total", &R::Total, "total"),
                             vd::Field("Page", &R::Page, "page"), vd::Field("PageSize", &R::PageSize, "pageSize"),
                             vd::Field("List", &R::List, "list"));
    }
};

struct MobileMemberDetail {
    uint64_t ID = 0;
    std::chrono::system_clock::time_point CreatedAt{};
    std::string Nickname;
    std::string Phone;     // masked when ContactMasked
    // Shares one flag with Phone, so the two are either both masked or both in full.
    std::string WechatID;  // masked when ContactMasked
    model::Gender Gender;
    // A calendar date without time or zone. No birthday is the empty text, not an absent value as
    // with the two times below.
    std::string Birthday;  // "YYYY-MM-DD", empty without one
    std::string LevelName;
    // The same scale as in the summary, where 10000 is the full price.
    int64_t Discount = 0;
    std::string Remark;
    int64_t Balance = 0;
    // Paid-in and gift money are kept as two sums; neither includes the other.
    int64_t TotalRecharge = 0;
    int64_t TotalGift = 0;
    int64_t Points = 0;
    // Each of the two times can be absent without the other, as for a member who has recharged but
    // not yet consumed.
    std::optional<std::chrono::system_clock::time_point> LastRechargeAt;
    std::optional<std::chrono::system_clock::time_point> LastConsumeAt;
    bool ContactMasked = true;

    static constexpr auto Schema() {
        using R = MobileMemberDetail;
        return vd::Record<R>(
            "MobileMemberDetail", vd::Field("ID", &R::ID, "id"), vd::Field("CreatedAt", &R::CreatedAt, "createdAt"),
            vd::Field("Nickname", &R::Nickname, "nickname"), vd::Field("Phone", &R::Phone, "phone"),
            vd::Field("WechatID", &R::WechatID, "wechatId"), vd::Field("Gender", &R::Gender, "gender"),
            vd::Field("Birthday", &R::Birthday, "birthday"), vd::Field("LevelName", &R::LevelName, "levelName"),
            vd::Field("Discount", &R::Discount, "discount"), vd::Field("Remark", &R::Remark, "remark"),
            vd::Field("Balance", &R::Balance, "balance"), vd::Field("TotalRecharge", &R::TotalRecharge, "totalRecharge"),
            vd::Field("TotalGift", &R::TotalGift, "totalGift"), vd::Field("Points", &R::Points, "points"),
            vd::Field("LastRechargeAt", &R::LastRechargeAt, "lastRechargeAt"),
            vd::Field("LastConsumeAt", &R::LastConsumeAt, "lastConsumeAt"),
            vd::Field("ContactMasked", &R::ContactMasked, "contactMasked"));
    }
};

struct MobileRechargePackSummary {
    uint64_t ID = 0;
    std::string Name;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;

    static constexpr auto Schema() {
        using R = MobileRechargePackSummary;
        return vd::Record<R>("MobileRechargePackSummary", vd::Field("ID", &R::ID, "id"),
                             vd::Field("Name", &R::Name, "name"), vd::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"),
                             vd::Field("GiftAmt", &R::GiftAmt, "giftAmt"));
    }
};

// The list is wrapped in a record, so other fields can join it later without changing the shape of
// the answer.
struct MobileRechargePacksResponse {
    std::vector<MobileRechargePackSummary> List;

    static constexpr auto Schema() {
        using R = MobileRechargePacksResponse;
        return vd::Record<R>("MobileRechargePacksResponse", vd::Field("List", &R::List, "list"));
    }
};

struct MobileRechargeResponse {
    uint64_t ID = 0;
    int64_t RechargeAmt = 0;
    int64_t GiftAmt = 0;
    // The page should show this and not add up its own: with 5000 before, 20000 paid and 2000 as a
    // gift it is 27000, but another trade may have changed the balance the page still holds.
    int64_t PostBalance = 0;  // as saved
    // A count of points, not fen like the amounts above.
    int64_t PointsAwarded = 0;

    static constexpr auto Schema() {
        using R = MobileRechargeResponse;
        return vd::Record<R>("MobileRechargeResponse", vd::Field("ID", &R::ID, "id"),
                             vd::Field("RechargeAmt", &R::RechargeAmt, "rechargeAmt"),
                             vd::Field("GiftAmt", &R::GiftAmt, "giftAmt"),
                             vd::Field("PostBalance", &R::PostBalance, "postBalance"),
                             vd::Field("PointsAwarded", &R::PointsAwarded, "pointsAwarded"));
    }
};

// Both prices travel together, so a page can switch between a member and a walk-in customer
// without asking again.
struct MobileConsumeItem {
    uint64_t ID = 0;
    std::string Name;
    int64_t NormalPrice = 0;  // the walk-in price
    int64_t MemberPrice = 0;
    // The empty text has a meaning of its own and must reach the page as it is, not be replaced by
    // some colour.
    std::string ColorKey;  // empty: automatic

    static constexpr auto Schema() {
        using R = MobileConsumeItem;
        return vd::Record<R>("MobileConsumeItem", vd::Field("ID", &R::ID, "id"), vd::Field("Name", &R::Name, "name"),
                             vd::Field("NormalPrice", &R::NormalPrice, "normalPrice"),
                             vd::Field("MemberPrice", &R::MemberPrice, "memberPrice"),
                             vd::Field("ColorKey", &R::ColorKey, "colorKey"));
    }
};

struct MobileConsumeItemsResponse {
    std::vector<MobileConsumeItem> List;

    static constexpr auto Schema() {
        using R = MobileConsumeItemsResponse;
        return vd::Record<R>("MobileConsumeItemsResponse", vd::Field("List", &R::List, "list"));
    }
};

// Names its item by id alone, so a reader has to match it with an item it already holds to show a
// name.
struct MobileBillGiftLine {
    uint64_t ItemID = 0;
    int64_t GiftTimes = 0;
    int64_t GiftDeductAmt = 0;

    static constexpr auto Schema() {
        using R = MobileBillGiftLine;
        return vd::Record<R>("MobileBillGiftLine", vd::Field("ItemID", &R::ItemID, "itemId"),
                             vd::Field("GiftTimes", &R::GiftTimes, "giftTimes"),
                             vd::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"));
    }
};

// The figures of a bill worked out but not stored: there is no bill id, and one current balance in
// place of the before and after of MobileBillCheckoutResponse.
struct MobileBillCalculateResponse {
    uint64_t MemberID = 0;
    int64_t TotalAmount = 0;
    // A ratio in basis points, whereas DiscountAmt below is money in fen; the two share a type and
    // are easily swapped.
    int64_t DiscountRate = 0;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    model::RoundingType RoundingType;
    int64_t RoundingAmt = 0;
    int64_t BalancePay = 0;
    int64_t CashPay = 0;
    int64_t PaidAmount = 0;
    int64_t MemberBalance = 0;
    int64_t GiftDeductAmt = 0;
    // The gift part by item; empty when no item has one.
    std::vector<MobileBillGiftLine> GiftItems;

    static constexpr auto Schema() {
        using R = MobileBillCalculateResponse;
        return vd::Record<R>(
            "MobileBillCalculateResponse", vd::Field("MemberID", &R::MemberID, "memberId"),
            vd::Field("TotalAmount", &R::TotalAmount, "totalAmount"),
            vd::Field("DiscountRate", &R::DiscountRate, "discountRate"),
            vd::Field("DiscountAmt", &R::DiscountAmt, "discountAmt"),
            vd::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt"),
            vd::Field("RoundingType", &R::RoundingType, "roundingType"),
            vd::Field("RoundingAmt", &R::RoundingAmt, "roundingAmt"), vd::Field("BalancePay", &R::BalancePay, "balancePay"),
            vd::Field("CashPay", &R::CashPay, "cashPay"), vd::Field("PaidAmount", &R::PaidAmount, "paidAmount"),
            vd::Field("MemberBalance", &R::MemberBalance, "memberBalance"),
            vd::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"),
            vd::Field("GiftItems", &R::GiftItems, "giftItems"));
    }
};

// Carries the name and unit price themselves and no item id, so the line can be shown without a
// look at the item list.
struct MobileBillCheckoutItem {
    std::string ItemName;
    int64_t UnitPrice = 0;
    // Quantity and GiftTimes are counts, while UnitPrice is in fen.
    int64_t Quantity = 0;
    int64_t GiftTimes = 0;

    static constexpr auto Schema() {
        using R = MobileBillCheckoutItem;
        return vd::Record<R>("MobileBillCheckoutItem", vd::Field("ItemName", &R::ItemName, "itemName"),
                             vd::Field("UnitPrice", &R::UnitPrice, "unitPrice"),
                             vd::Field("Quantity", &R::Quantity, "quantity"),
                             vd::Field("GiftTimes", &R::GiftTimes, "giftTimes"));
    }
};

// The stored bill as the page shows it after a checkout, with its id, its lines and the balance on
// either side.
struct MobileBillCheckoutResponse {
    uint64_t ID = 0;
    uint64_t MemberID = 0;
    std::string MemberNickname;  // empty for a walk-in customer
    int64_t TotalAmount = 0;
    int64_t PaidAmount = 0;
    int64_t DiscountAmt = 0;
    int64_t ReductionAmt = 0;
    int64_t RoundingAmt = 0;
    int64_t GiftDeductAmt = 0;
    // With 3000 paid and 1000 of it in CashPay this is 2000. A change to one of the three amounts
    // has to keep that sum.
    int64_t BalancePay = 0;  // the paid amount less the outside part
    int64_t CashPay = 0;
    model::PayChannel PayChannel;
    // The pair frames the balance part: 10000 before and 3000 paid from it leave 7000 after.
    int64_t PreBalance = 0;
    int64_t PostBalance = 0;
    std::vector<MobileBillCheckoutItem> Items;

    static constexpr auto Schema() {
        using R = MobileBillCheckoutResponse;
        return vd::Record<R>(
            "MobileBillCheckoutResponse", vd::Field("ID", &R::ID, "id"), vd::Field("MemberID", &R::MemberID, "memberId"),
            vd::Field("MemberNickname", &R::MemberNickname, "memberNickname"),
            vd::Field("TotalAmount", &R::TotalAmount, "totalAmount"),
            vd::Field("PaidAmount", &R::PaidAmount, "paidAmount"),
            vd::Field("DiscountAmt", &R::DiscountAmt, "discountAmt"),
            vd::Field("ReductionAmt", &R::ReductionAmt, "reductionAmt"),
            vd::Field("RoundingAmt", &R::RoundingAmt, "roundingAmt"),
            vd::Field("GiftDeductAmt", &R::GiftDeductAmt, "giftDeductAmt"),
            vd::Field("BalancePay", &R::BalancePay, "balancePay"), vd::Field("CashPay", &R::CashPay, "cashPay"),
            vd::Field("PayChannel", &R::PayChannel, "payChannel"), vd::Field("PreBalance", &R::PreBalance, "preBalance"),
            vd::Field("PostBalance", &R::PostBalance, "postBalance"), vd::Field("Items", &R::Items, "items"));
    }
};

// Complete as constructed, since its only field already holds the answer.
struct MobileHealthResponse {
    std::string Status = "ok";

    static constexpr auto Schema() {
        using R = MobileHealthResponse;
        return vd::Record<R>("MobileHealthResponse", vd::Field("Status", &R::Status, "status"));
    }
};

}  // namespace tellam::service
