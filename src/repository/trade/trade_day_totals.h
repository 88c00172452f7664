#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/dates.h"
#include "platform/sql/db.h"

// The trades of each local day per type and stored pay channel, as a
// checkpointed running total (model::TradeDayTotal): the days' rows hold the
// live trades up to a trade id (LedgerTotal::DaysThroughTradeID), and the
// trades after it are read afresh. The checkpoint moves the way the ledger
// total's does, under the same row's lock (ledger_total.h): on SQLite in a
// write transaction, on MySQL with the ledger total's row taken exclusively
// without waiting, which every writer of a trade holds shared from before its
// insert until it ends. So a checkout writes nothing more for the days.
//
// The days are cut as the reports cut them, by the engine comparing each
// trade's time with the day's first instants, so a row holds exactly what a
// read of its day would count. A row is used only for a day of the window
// that begins and ends at the instants it was cut at: after a change of time
// zone the rows are dropped and made again.
namespace tellam::repository {

// How many trades may gather after the checkpoint before a summary moves it.
inline constexpr int64_t kDayTailLimit = 1000;

// The live trades of one type and stored channel, with what the summary's
// cash figures take from them.
struct TradeGroupFigures {
    std::string Type, PayChannel;
    int64_t Cnt = 0;
    int64_t Cash = 0;      // every trade's cash, the zeros included
    int64_t CashCnt = 0;   // those that moved cash
    int64_t PlainCnt = 0;  // those that moved no count card's value
    int64_t PlainCash = 0;
};

// The live trades of each local day of a window.
struct TradeDayFigures {
    std::string Day;  // YYYY-MM-DD
    int64_t Cash = 0;
    int64_t Cnt = 0;
};

// A window's trades: by local day, in order, and by type and stored channel
// (one group each that has a live trade, in no order).
struct TradeWindowFigures {
    std::vector<TradeDayFigures> Days;
    std::vector<TradeGroupFigures> Groups;
};

// The trades of [start, end): the local days wholly inside from the rows and
// the trades after the checkpoint, the part-days at the edges from the
// trades. Moves the checkpoint first when kDayTailLimit trades gathered after
// it, or when the rows were cut in another time zone.
[[nodiscard]] Result<TradeWindowFigures> SumTradeDays(platform::sql::DB& db, model::TimePoint start,
                                                      model::TimePoint end);

// Brings the rows up to the newest trade; with `recut`, drops every row first
// and cuts the whole ledger again. On MySQL, while a writer holds the ledger
// total's row, it changes nothing and succeeds: a later summary tries again.
[[nodiscard]] Status AdvanceTradeDays(platform::sql::DB& db, bool recut = false);

}  // namespace tellam::repository
