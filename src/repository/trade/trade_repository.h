#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/trade.h"
#include "platform/sql/db.h"
#include "repository/report_records.h"

namespace tellam::repository {

// Filters of the trade list; an empty text or a 0 is no filter.
class Conditions;

struct TradeQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    model::TradeAction Type;         // empty: any
    model::PayChannel PayChannel{""};  // empty: any; "cash" also finds trades stored without a channel
    uint64_t MemberID = 0;
    std::string Keyword;    // part of a live member's nickname or phone
    std::string StartDate;  // "YYYY-MM-DD", the first day included
    std::string EndDate;    // "YYYY-MM-DD", the last day included
};

struct TradePage {
    std::vector<model::Trade> Rows;
    int64_t Total = 0;
};

// The read side of the trade ledger. Deleted trades are never seen. Every
// trade of List and FindByID carries its member, operator, attribution rows
// and commission, each relation loaded with one query for the whole set, so
// a page costs the same number of statements whatever its size.
class TradeRepository {
public:
    explicit TradeRepository(std::shared_ptr<platform::sql::DB> db) : db_(std::move(db)) {}

    // The page under the filters, newest first, with the total count. The
    // keyword goes into its patterns as typed: % and _ in it are wildcards,
    // as in the other list filters; walk-in trades and those of deleted
    // members never match one. A date that does not parse fails before
    // anything is read.
    [[nodiscard]] Result<TradePage> List(const TradeQuery& q) const;

    // The cancels and refunds of the source's bill, or the cancels of its
    // recharge, by id and without relations; none for any other trade and
    // for no trade at all.
    [[nodiscard]] Result<std::vector<model::Trade>> ListReversals(const model::Trade* source) const;

    // The live trade; platform::sql::ErrRecordNotFound when there is none.
    [[nodiscard]] Result<model::Trade> FindByID(uint64_t id) const;

    // Report aggregates over live trades with start <= created_at < end,
    // computed afresh on every call. The by-member forms refuse member 0
    // with ErrReportMemberIDRequired before reading. Grouped rows come
    // ordered by their group key, so that both engines list them alike.

    // Cash per type of the trades that moved no count card's value.
    [[nodiscard]] Result<std::vector<TradeActionSum>> SumCashByAction(model::TimePoint start,
                                                                      model::TimePoint end) const;
    [[nodiscard]] Result<std::vector<TradeActionSum>> SumCashByActionByMember(uint64_t memberID,
                                                                              model::TimePoint start,
                                                                              model::TimePoint end) const;
    // Cash per type and channel of the trades that moved cash.
    [[nodiscard]] Result<std::vector<TradeActionChannelSum>> SumCashByActionChannel(model::TimePoint start,
                                                                                    model::TimePoint end) const;
    [[nodiscard]] Result<std::vector<TradeActionChannelSum>> SumCashByActionChannelByMember(
        uint64_t memberID, model::TimePoint start, model::TimePoint end) const;
    // Cash per local day, every trade.
    [[nodiscard]] Result<std::vector<TradeDailyCash>> SumCashByDay(model::TimePoint start,
                                                                   model::TimePoint end) const;

    // The shop's figures of a business summary over [start, end): the
    // three above (SumCashByAction, SumCashByActionChannel, SumCashByDay),
    // and the bills' figures of BillRepository's CountNormalBetween and of
    // its refund and cancelled groups, with the same values and order: the
    // days, the types and channels, and the bills read side by side.
    [[nodiscard]] Result<ShopSummaryFigures> SumShopSummary(model::TimePoint start, model::TimePoint end) const;

    // Cash statistics: trades whose cash delta is not 0.
    [[nodiscard]] Result<TradeCashOverview> SumCashOverview(model::TimePoint start, model::TimePoint end) const;
    [[nodiscard]] Result<std::vector<TradeDailyCashSplit>> SumCashByDaySplit(model::TimePoint start,
                                                                            model::TimePoint end) const;
    // Members (walk-ins left out) by income, highest first, then by id; the
    // page is not read when the total is 0.
    [[nodiscard]] Result<CashMemberRows> SumCashByMemberPage(const CashMemberQuery& q) const;
    // Per member and channel; no ids, no query.
    [[nodiscard]] Result<std::vector<CashMemberChannelRow>> SumCashChannelByMembers(
        model::TimePoint start, model::TimePoint end, const std::vector<uint64_t>& memberIDs) const;

    // Balance statistics.
    [[nodiscard]] Result<std::vector<TradeBalanceActionSum>> SumBalanceByAction(model::TimePoint start,
                                                                                model::TimePoint end) const;
    [[nodiscard]] Result<std::vector<TradeDailyBalance>> SumBalanceByDay(model::TimePoint start,
                                                                        model::TimePoint end) const;
    [[nodiscard]] Result<TradeBalanceConsumeStat> StatBalanceConsume(model::TimePoint start,
                                                                     model::TimePoint end) const;
    [[nodiscard]] Result<int64_t> SumBalanceDeltaSince(model::TimePoint since) const;
    [[nodiscard]] Result<int64_t> SumBalanceDeltaTotal() const;
    // Members with a balance-moving trade in the window, deleted ones
    // included, the latest trade first.
    [[nodiscard]] Result<BalanceMemberRows> SumBalanceByMemberPage(const BalanceMemberQuery& q) const;

private:
    [[nodiscard]] Status LoadRelations(std::vector<model::Trade>& trades) const;
    // The live trades matching `c`.
    [[nodiscard]] Result<int64_t> countLive(const Conditions& c) const;
    [[nodiscard]] Result<std::vector<TradeActionSum>> sumCashByAction(model::TimePoint start, model::TimePoint end,
                                                                      uint64_t memberID) const;
    [[nodiscard]] Result<std::vector<TradeActionChannelSum>> sumCashByActionChannel(model::TimePoint start,
                                                                                    model::TimePoint end,
                                                                                    uint64_t memberID) const;

    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<TradeRepository> NewTradeRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
