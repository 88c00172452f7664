/*
 * Describes a dashboard answer as plain records, from the whole summary down to one segment of a
 * recent item. Each record has a static Schema() that ties member pointers to field names and
 * camelCase keys, so generic code can walk the record without knowing its type. The records nest:
 * the summary holds lists of cash rows and feed items, and a feed item holds its member and its
 * segments. Numbers start at 0 and texts and lists start empty. A member added to a struct must be
 * added to its Schema() by hand, as neither is derived from the other.
 */
#pragma once

// The answer of the bound service "Dashboard", declared once.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/trade/trade_records.h"
#include "infra/validator/schema.h"

namespace tellam::controller {

struct DashboardActionCashResponse {
    std::string Type;
    int64_t CashDelta = 0;
    int64_t Count = 0;

    // The body of a member function sees the struct as complete, which is why pointers to its
    // members can be taken in here.
    static constexpr auto Schema() {
        using R = DashboardActionCashResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardActionCashResponse", v::Field("Type", &R::Type, "type"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"), v::Field("Count", &R::Count, "count"));
    }
};

struct DashboardChannelCashResponse {
    std::string PayChannel;
    int64_t CashDelta = 0;
    int64_t Count = 0;

    static constexpr auto Schema() {
        using R = DashboardChannelCashResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardChannelCashResponse", v::Field("PayChannel", &R::PayChannel, "payChannel"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"), v::Field("Count", &R::Count, "count"));
    }
};

struct DashboardDayCashResponse {
    std::string Date;
    // Signed: income less expense. In the ledger test, income of 63500 and expense of 4500 give
    // 59000 for the day.
    int64_t CashDelta = 0;

    static constexpr auto Schema() {
        using R = DashboardDayCashResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardDayCashResponse", v::Field("Date", &R::Date, "date"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"));
    }
};

// One part of a feed item. The kind decides which members matter: the ledger test expects a
// "balance" part with amount -3000 and empty texts, but a "timesCard" part with amount 0 and both
// texts filled.
struct DashboardFeedSegmentResponse {
    std::string Kind;
    int64_t Amount = 0;
    int64_t Count = 0;
    std::string Name;
    std::string Detail;

    static constexpr auto Schema() {
        using R = DashboardFeedSegmentResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardFeedSegmentResponse", v::Field("Kind", &R::Kind, "kind"),
                            v::Field("Amount", &R::Amount, "amount"), v::Field("Count", &R::Count, "count"),
                            v::Field("Name", &R::Name, "name"), v::Field("Detail", &R::Detail, "detail"));
    }
};

struct DashboardFeedItemResponse {
    std::string Key;
    std::string Type;
    std::chrono::system_clock::time_point CreatedAt{};
    uint64_t MemberID = 0;
    service::TradeMemberResponse Member;  // id 0 and empty texts for a walk-in customer
    // Optional, unlike MemberID, where 0 marks the missing member. Test both ids before reading
    // them.
    std::optional<uint64_t> TradeID;
    std::optional<uint64_t> BillID;
    int64_t Amount = 0;
    std::vector<DashboardFeedSegmentResponse> Segments;

    static constexpr auto Schema() {
        using R = DashboardFeedItemResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardFeedItemResponse", v::Field("Key", &R::Key, "key"),
                            v::Field("Type", &R::Type, "type"), v::Field("CreatedAt", &R::CreatedAt, "createdAt"),
                            v::Field("MemberID", &R::MemberID, "memberId"), v::Field("Member", &R::Member, "member"),
                            v::Field("TradeID", &R::TradeID, "tradeId"), v::Field("BillID", &R::BillID, "billId"),
                            v::Field("Amount", &R::Amount, "amount"), v::Field("Segments", &R::Segments, "segments"));
    }
};

struct DashboardSummaryResponse {
    // These rows and those by channel split the same cash in two ways; in the ledger test either
    // list adds up to 59000.
    std::vector<DashboardActionCashResponse> CashByAction;
    std::vector<DashboardChannelCashResponse> CashByChannel;
    // Ends with the current day: the ledger test reads seven rows and finds today at index 6.
    std::vector<DashboardDayCashResponse> Trend;
    // Each name needs its own "= 0", because an initialiser applies only to the name it follows.
    int64_t BillCount = 0, CardBillCount = 0, ConsumeAmount = 0, CardDeductAmount = 0, GiftDeductAmount = 0,
            BalancePayAmount = 0, BalancePayCount = 0, MemberTotal = 0, MemberNew = 0;
    // Newest first. The ledger test has eight trades by 18:00 and expects six here.
    std::vector<DashboardFeedItemResponse> Recent;

    static constexpr auto Schema() {
        using R = DashboardSummaryResponse;
        namespace v = infra::validator;
        return v::Record<R>(
            "DashboardSummaryResponse", v::Field("CashByAction", &R::CashByAction, "cashByAction"),
            v::Field("CashByChannel", &R::CashByChannel, "cashByChannel"), v::Field("Trend", &R::Trend, "trend"),
            v::Field("BillCount", &R::BillCount, "billCount"),
            v::Field("CardBillCount", &R::CardBillCount, "cardBillCount"),
            v::Field("ConsumeAmount", &R::ConsumeAmount, "consumeAmount"),
            v::Field("CardDeductAmount", &R::CardDeductAmount, "cardDeductAmount"),
            v::Field("GiftDeductAmount", &R::GiftDeductAmount, "giftDeductAmount"),
            v::Field("BalancePayAmount", &R::BalancePayAmount, "balancePayAmount"),
            v::Field("BalancePayCount", &R::BalancePayCount, "balancePayCount"),
            v::Field("MemberTotal", &R::MemberTotal, "memberTotal"), v::Field("MemberNew", &R::MemberNew, "memberNew"),
            v::Field("Recent", &R::Recent, "recent"));
    }
};

}  // namespace tellam::controller
