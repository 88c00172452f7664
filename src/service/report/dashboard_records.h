/*
 * Plain records that DashboardService::Summary fills and returns, with DashboardSummaryResponse
 * holding the others. Each record's Schema() ties its members to their camelCase outside names, so
 * a new member also needs a Field there. The channel, day and segment records are built elsewhere
 * by position, as in {ch, 0, 0}, so the order of their members matters.
 */
#pragma once

// The answer of the home page's day ("Dashboard"). Amounts are fen.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/dates.h"
#include "model/enums.h"
#include "repository/report_records.h"
#include "service/trade/trade_records.h"

namespace tellam::service {

// The cash of every type added up per channel.
struct DashboardChannelCashResponse {
    model::PayChannel PayChannel;
    // A net sum that can be negative or zero: 300 taken and 300 given back leave 0.
    int64_t CashDelta = 0;
    // Grows with every row added, even when the cash cancels out to 0.
    int64_t Count = 0;

    bool operator==(const DashboardChannelCashResponse&) const = default;
    static constexpr auto Schema() {
        using R = DashboardChannelCashResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardChannelCashResponse", v::Field("PayChannel", &R::PayChannel, "payChannel"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"), v::Field("Count", &R::Count, "count"));
    }
};

// The trend holds one for each of its days, with 0 where no cash was recorded, so a reader need
// not fill gaps.
struct DashboardDayCashResponse {
    std::string Date;  // local YYYY-MM-DD
    int64_t CashDelta = 0;

    bool operator==(const DashboardDayCashResponse&) const = default;
    static constexpr auto Schema() {
        using R = DashboardDayCashResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardDayCashResponse", v::Field("Date", &R::Date, "date"),
                            v::Field("CashDelta", &R::CashDelta, "cashDelta"));
    }
};

// A part of a feed item: an amount, a number of uses, or a card's text split
// into the card's name and the rest.
struct DashboardFeedSegmentResponse {
    // Decides which other members are filled: Amount for balance, cash and gift, Count for times,
    // Name and Detail for card and timesCard. The rest stay 0 or empty.
    model::DashboardFeedSegmentKind Kind;
    // Keeps the sign of the trade's own change. A checkout paid with 500 of balance has -500 here,
    // while the item's Amount is 500.
    int64_t Amount = 0;
    int64_t Count = 0;
    // Holds the whole card text, with Detail empty, when no name can be split off.
    std::string Name;
    std::string Detail;

    bool operator==(const DashboardFeedSegmentResponse&) const = default;
    static constexpr auto Schema() {
        using R = DashboardFeedSegmentResponse;
        namespace v = infra::validator;
        return v::Record<R>("DashboardFeedSegmentResponse", v::Field("Kind", &R::Kind, "kind"),
                            v::Field("Amount", &R::Amount, "amount"), v::Field("Count", &R::Count, "count"),
                            v::Field("Name", &R::Name, "name"), v::Field("Detail", &R::Detail, "detail"));
    }
};

// Made either from a trade or from a card-paid bill; the two sources share this shape so that they
// can be sorted into one list.
struct DashboardFeedItemResponse {
    // "trade-7" or "bill-3". The prefix keeps a trade and a bill with the same id apart.
    std::string Key;
    model::TradeAction Type;
    model::TimePoint CreatedAt{};
    uint64_t MemberID = 0;
    TradeMemberResponse Member;
    // Empty for an item made from a bill, which is how the two sources can be told apart besides
    // Key.
    std::optional<uint64_t> TradeID;
    std::optional<uint64_t> BillID;
    // What the sign means depends on Type: a checkout of 800 is 800, its reversal -800. A card use
    // is -900 when it comes from a trade, but a bill gives its deducted amount as stored.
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
    // The repository's rows as they come, with no filling or ordering, unlike the channels and the
    // trend.
    std::vector<repository::TradeActionSum> CashByAction;
    std::vector<DashboardChannelCashResponse> CashByChannel;
    std::vector<DashboardDayCashResponse> Trend;
    // These cover today only, except MemberTotal, which counts without a date range.
    int64_t BillCount = 0, CardBillCount = 0, ConsumeAmount = 0, CardDeductAmount = 0, GiftDeductAmount = 0,
            BalancePayAmount = 0, BalancePayCount = 0, MemberTotal = 0, MemberNew = 0;
    // Newest first, at most six.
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

}  // namespace tellam::service
