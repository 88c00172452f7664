/*
 * Plain data records that carry requests in and figures out, each with a static Schema() tying its
 * members to a member name and a camelCase key. Request fields add a rule string and a label,
 * which response fields do not have. The summaries and page answers are built from the smaller row
 * records declared before them or from rows of the repository. Nothing here calculates: totals,
 * nets and flags are stored as the filling code sets them. A new member needs its own line in
 * Schema() as well, or the schema does not know it.
 */
#pragma once

// The requests and answers of the cash statistics ("CashStats") and the
// balance statistics ("BalanceStats"). Amounts are fen; dates are local
// YYYY-MM-DD.

#include <cstdint>
#include <string>
#include <vector>

#include "infra/validator/schema.h"
#include "model/enums.h"
#include "repository/report_records.h"

namespace tellam::service {

// Either date may stay empty, and normalizeBalanceStatsRange then puts in its default. The rules
// look at one field at a time, so 2024-05-02 to 2024-05-01 satisfies them and is refused only by
// the range check.
struct CashStatsRequest {
    std::string StartDate;
    std::string EndDate;

    // Static and constexpr, so the description needs no instance and can be built at compile time.
    // Renaming a member breaks the build at its pointer, but the quoted names are plain text and
    // have to be kept in step by hand.
    static constexpr auto Schema() {
        using R = CashStatsRequest;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsRequest",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

struct CashStatsMemberPageRequest {
    std::string StartDate;
    std::string EndDate;
    // Zero stands for not given: omitempty passes over min=1, so 0 is accepted and -1 is refused.
    // Code that turns the page into an offset has to handle 0 itself.
    int64_t Page = 0;
    // When given it runs from 1 to 100, so 101 is refused. Zero gets through as not given and
    // needs a default before it is used as a row limit or divisor.
    int64_t PageSize = 0;
    // The schema limits the length but does not trim, so surrounding blanks are still there for
    // whoever searches with it.
    std::string Keyword;

    static constexpr auto Schema() {
        using R = CashStatsMemberPageRequest;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsMemberPageRequest",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"),
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"));
    }
};

// Has the same fields and rules as CashStatsRequest but is a separate type with its own schema
// name. The date rule is written out in each of the request records, so a change to it has to be
// repeated in all of them.
struct BalanceStatsRequest {
    std::string StartDate;
    std::string EndDate;

    static constexpr auto Schema() {
        using R = BalanceStatsRequest;
        namespace v = infra::validator;
        return v::Record<R>("BalanceStatsRequest",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"));
    }
};

// Matches CashStatsMemberPageRequest field for field, so 0 and the empty text mean not given here
// too.
struct BalanceStatsMemberPageRequest {
    std::string StartDate;
    std::string EndDate;
    int64_t Page = 0;
    int64_t PageSize = 0;
    std::string Keyword;

    static constexpr auto Schema() {
        using R = BalanceStatsMemberPageRequest;
        namespace v = infra::validator;
        return v::Record<R>("BalanceStatsMemberPageRequest",
                            v::Field("StartDate", &R::StartDate, "startDate", "omitempty,datetime=YYYY-MM-DD", "起始日期"),
                            v::Field("EndDate", &R::EndDate, "endDate", "omitempty,datetime=YYYY-MM-DD", "结束日期"),
                            v::Field("Page", &R::Page, "page", "omitempty,min=1", "页码"),
                            v::Field("PageSize", &R::PageSize, "pageSize", "omitempty,min=1,max=100", "每页条数"),
                            v::Field("Keyword", &R::Keyword, "keyword", "omitempty,max=50", "搜索关键词"));
    }
};




struct CashStatsGuestResponse {
    // Whole fen, so 12345 is 123.45 yuan. Integers keep long sums exact where a floating type
    // would round.
    int64_t Income = 0;
    int64_t Expense = 0;
    // Stored, not derived: changing Income or Expense afterwards leaves it as it was, so the
    // filling code has to set the three together.
    int64_t Net = 0;
    int64_t Count = 0;

    // The defaulted comparison covers every member, so two records with equal money but a
    // different Count are unequal. A member added later is compared without further work.
    bool operator==(const CashStatsGuestResponse&) const = default;
    static constexpr auto Schema() {
        using R = CashStatsGuestResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsGuestResponse",
                            v::Field("Income", &R::Income, "income"),
                            v::Field("Expense", &R::Expense, "expense"),
                            v::Field("Net", &R::Net, "net"),
                            v::Field("Count", &R::Count, "count"));
    }
};

// A channel's cash; a trade without a channel counts as cash.
struct CashStatsChannelResponse {
    // Has no initialiser, unlike the figures below. The starting value depends on PayChannel
    // itself, so set it for each row.
    model::PayChannel Channel;
    int64_t Income = 0;
    int64_t Expense = 0;
    int64_t Net = 0;
    int64_t Count = 0;

    bool operator==(const CashStatsChannelResponse&) const = default;
    static constexpr auto Schema() {
        using R = CashStatsChannelResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsChannelResponse",
                            v::Field("Channel", &R::Channel, "channel"),
                            v::Field("Income", &R::Income, "income"),
                            v::Field("Expense", &R::Expense, "expense"),
                            v::Field("Net", &R::Net, "net"),
                            v::Field("Count", &R::Count, "count"));
    }
};

// The row does not say which side it belongs to. That follows from the list holding it,
// IncomeItems or ExpenseItems of the summary, so rows of the two lists must not be mixed before
// their side is noted.
struct CashStatsActionResponse {
    model::TradeAction Action;
    int64_t Amount = 0;  // positive on both sides
    int64_t Count = 0;

    bool operator==(const CashStatsActionResponse&) const = default;
    static constexpr auto Schema() {
        using R = CashStatsActionResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsActionResponse",
                            v::Field("Action", &R::Action, "action"),
                            v::Field("Amount", &R::Amount, "amount"),
                            v::Field("Count", &R::Count, "count"));
    }
};

// A row of the summary's Trend. It has no Count, unlike the guest and channel records, so the
// number of trades on a day cannot be read from it.
struct CashStatsDayResponse {
    // Year, month and day have fixed widths, so comparing these texts as strings also gives
    // calendar order.
    std::string Date;
    int64_t Income = 0;
    int64_t Expense = 0;
    int64_t Net = 0;

    bool operator==(const CashStatsDayResponse&) const = default;
    static constexpr auto Schema() {
        using R = CashStatsDayResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsDayResponse",
                            v::Field("Date", &R::Date, "date"),
                            v::Field("Income", &R::Income, "income"),
                            v::Field("Expense", &R::Expense, "expense"),
                            v::Field("Net", &R::Net, "net"));
    }
};

// Holds the range, the overall figures and their breakdowns in one answer. It has no operator==
// although its row types have one, so a comparison goes member by member.
struct CashStatsSummaryResponse {
    std::string StartDate;
    std::string EndDate;
    int64_t Income = 0;
    int64_t Expense = 0;
    // The key is netCash here but net in the rows, so a reader handling both needs both keys.
    int64_t NetCash = 0;
    int64_t IncomeCount = 0;
    int64_t ExpenseCount = 0;
    int64_t MemberCount = 0;
    // Held by value, so the type has to be complete and declared above this record.
    CashStatsGuestResponse Guest;
    // Uses the same row type as Channels. Nothing inside a row marks it as a guest's, so only the
    // list tells the two apart.
    std::vector<CashStatsChannelResponse> GuestChannels;
    std::vector<CashStatsChannelResponse> Channels;
    std::vector<CashStatsActionResponse> IncomeItems;
    std::vector<CashStatsActionResponse> ExpenseItems;
    // Keeps the order in which it was filled; nothing in this record sorts the days.
    std::vector<CashStatsDayResponse> Trend;

    static constexpr auto Schema() {
        using R = CashStatsSummaryResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsSummaryResponse",
                            v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("EndDate", &R::EndDate, "endDate"),
                            v::Field("Income", &R::Income, "income"),
                            v::Field("Expense", &R::Expense, "expense"),
                            v::Field("NetCash", &R::NetCash, "netCash"),
                            v::Field("IncomeCount", &R::IncomeCount, "incomeCount"),
                            v::Field("ExpenseCount", &R::ExpenseCount, "expenseCount"),
                            v::Field("MemberCount", &R::MemberCount, "memberCount"),
                            v::Field("Guest", &R::Guest, "guest"),
                            v::Field("GuestChannels", &R::GuestChannels, "guestChannels"),
                            v::Field("Channels", &R::Channels, "channels"),
                            v::Field("IncomeItems", &R::IncomeItems, "incomeItems"),
                            v::Field("ExpenseItems", &R::ExpenseItems, "expenseItems"),
                            v::Field("Trend", &R::Trend, "trend"));
    }
};

// A member's row: the figures the query sums, then their split by channel.
struct CashStatsMemberRowResponse : repository::CashMemberRow {
    // Starts empty and is filled apart from the inherited figures. Copying a row into a plain
    // CashMemberRow drops this list.
    std::vector<CashStatsChannelResponse> Channels;

    static constexpr auto Schema() {
        using R = CashStatsMemberRowResponse;
        namespace v = infra::validator;
        // Embed brings in the base record, so its members are not listed again here. Only the
        // added list needs a field.
        return v::Record<R>("CashStatsMemberRowResponse", v::Embed<repository::CashMemberRow>("CashMemberRow"),
                            v::Field("Channels", &R::Channels, "channels"));
    }
};

struct CashStatsMemberPageResponse {
    // Separate from the length of List because a page can cut the result: with 45 matches and 20
    // rows a page, the third page holds 5 rows while the total stays 45.
    int64_t Total = 0;
    std::vector<CashStatsMemberRowResponse> List;

    static constexpr auto Schema() {
        using R = CashStatsMemberPageResponse;
        namespace v = infra::validator;
        return v::Record<R>("CashStatsMemberPageResponse",
                            v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};



// The deltas are signed numbers, and the record does not fix which sign a consumption has. Look at
// the code that fills it before adding or subtracting the columns.
struct BalanceStatsDayResponse {
    std::string Date;
    int64_t RechargeDelta = 0;
    int64_t ConsumeDelta = 0;
    int64_t NetDelta = 0;

    bool operator==(const BalanceStatsDayResponse&) const = default;
    static constexpr auto Schema() {
        using R = BalanceStatsDayResponse;
        namespace v = infra::validator;
        return v::Record<R>("BalanceStatsDayResponse",
                            v::Field("Date", &R::Date, "date"),
                            v::Field("RechargeDelta", &R::RechargeDelta, "rechargeDelta"),
                            v::Field("ConsumeDelta", &R::ConsumeDelta, "consumeDelta"),
                            v::Field("NetDelta", &R::NetDelta, "netDelta"));
    }
};


struct BalanceStatsSummaryResponse {
    std::string StartDate;
    std::string EndDate;
    // Opening, change and closing are three independent members. The record does not enforce that
    // the first two add up to the third.
    int64_t OpeningBalance = 0;
    int64_t NetChange = 0;
    int64_t ClosingBalance = 0;
    int64_t CurrentTotalBalance = 0;
    // False until set, so an answer whose comparison was never made reads as not reconciled.
    bool Reconciled = false;
    int64_t RechargeBalance = 0;
    int64_t RechargeCash = 0;
    int64_t RechargeGift = 0;
    int64_t RechargeCount = 0;
    int64_t ConsumeBalance = 0;
    int64_t ConsumeTradeCount = 0;
    int64_t ConsumeMemberCount = 0;
    // From here to WithdrawalCount each amount is followed by its own count. The type allows
    // negative amounts, so check how they are filled before summing them.
    int64_t RefundBalance = 0;
    int64_t RefundCount = 0;
    int64_t ConsumeCancelBalance = 0;
    int64_t ConsumeCancelCount = 0;
    int64_t RechargeCancelBalance = 0;
    int64_t RechargeCancelCount = 0;
    int64_t WithdrawalBalance = 0;
    int64_t WithdrawalCount = 0;
    int64_t MemberTotal = 0;
    int64_t BalanceMemberCount = 0;
    std::vector<BalanceStatsDayResponse> Trend;
    // The element type comes straight from the repository, unlike Trend, so changing
    // MemberBalanceBucket changes this answer too.
    std::vector<repository::MemberBalanceBucket> BalanceBuckets;

    static constexpr auto Schema() {
        using R = BalanceStatsSummaryResponse;
        namespace v = infra::validator;
        // Most members share the type int64_t, so a swapped pointer would still compile and send a
        // figure under the wrong key. Check name, pointer and key together on each line.
        return v::Record<R>("BalanceStatsSummaryResponse",
                            v::Field("StartDate", &R::StartDate, "startDate"),
                            v::Field("EndDate", &R::EndDate, "endDate"),
                            v::Field("OpeningBalance", &R::OpeningBalance, "openingBalance"),
                            v::Field("NetChange", &R::NetChange, "netChange"),
                            v::Field("ClosingBalance", &R::ClosingBalance, "closingBalance"),
                            v::Field("CurrentTotalBalance", &R::CurrentTotalBalance, "currentTotalBalance"),
                            v::Field("Reconciled", &R::Reconciled, "reconciled"),
                            v::Field("RechargeBalance", &R::RechargeBalance, "rechargeBalance"),
                            v::Field("RechargeCash", &R::RechargeCash, "rechargeCash"),
                            v::Field("RechargeGift", &R::RechargeGift, "rechargeGift"),
                            v::Field("RechargeCount", &R::RechargeCount, "rechargeCount"),
                            v::Field("ConsumeBalance", &R::ConsumeBalance, "consumeBalance"),
                            v::Field("ConsumeTradeCount", &R::ConsumeTradeCount, "consumeTradeCount"),
                            v::Field("ConsumeMemberCount", &R::ConsumeMemberCount, "consumeMemberCount"),
                            v::Field("RefundBalance", &R::RefundBalance, "refundBalance"),
                            v::Field("RefundCount", &R::RefundCount, "refundCount"),
                            v::Field("ConsumeCancelBalance", &R::ConsumeCancelBalance, "consumeCancelBalance"),
                            v::Field("ConsumeCancelCount", &R::ConsumeCancelCount, "consumeCancelCount"),
                            v::Field("RechargeCancelBalance", &R::RechargeCancelBalance, "rechargeCancelBalance"),
                            v::Field("RechargeCancelCount", &R::RechargeCancelCount, "rechargeCancelCount"),
                            v::Field("WithdrawalBalance", &R::WithdrawalBalance, "withdrawalBalance"),
                            v::Field("WithdrawalCount", &R::WithdrawalCount, "withdrawalCount"),
                            v::Field("MemberTotal", &R::MemberTotal, "memberTotal"),
                            v::Field("BalanceMemberCount", &R::BalanceMemberCount, "balanceMemberCount"),
                            v::Field("Trend", &R::Trend, "trend"),
                            v::Field("BalanceBuckets", &R::BalanceBuckets, "balanceBuckets"));
    }
};


struct BalanceStatsMemberPageResponse {
    int64_t Total = 0;
    // The repository's rows are used without a wrapper such as the cash page has, so their shape
    // is decided there.
    std::vector<repository::BalanceMemberRow> List;

    static constexpr auto Schema() {
        using R = BalanceStatsMemberPageResponse;
        namespace v = infra::validator;
        return v::Record<R>("BalanceStatsMemberPageResponse",
                            v::Field("Total", &R::Total, "total"),
                            v::Field("List", &R::List, "list"));
    }
};

}  // namespace tellam::service
