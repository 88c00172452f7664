#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/trade.h"
#include "platform/sql/db.h"

namespace tellam::repository {

// Filters of the trade list; an empty text or a 0 is no filter.
struct TradeQuery {
    int64_t Page = 1;
    int64_t PageSize = 10;
    std::string Type;        // a trade action
    std::string PayChannel;  // "cash" also finds trades stored without a channel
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

private:
    [[nodiscard]] Status LoadRelations(std::vector<model::Trade>& trades) const;

    std::shared_ptr<platform::sql::DB> db_;
};

std::shared_ptr<TradeRepository> NewTradeRepository(std::shared_ptr<platform::sql::DB> db);

}  // namespace tellam::repository
