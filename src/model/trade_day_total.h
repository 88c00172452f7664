#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "model/record_layout.h"

namespace tellam::model {

// The live trades of one local day, of one type and one stored pay channel,
// up to the trade LedgerTotal::DaysThroughTradeID names: what the business
// summary would otherwise read again from a year of trades. The ledger is
// append-only, so a day's figures never change once every trade up to the
// checkpoint is committed.
//
// The day is kept as the two instants that bound it, in seconds since the
// epoch, not as its date: the same date begins at another instant in another
// time zone, and a row is used only for a day that begins and ends where it
// does.
struct TradeDayTotal {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    int64_t DayStart = 0;  // the day's first instant
    int64_t DayEnd = 0;    // the next day's first instant
    std::string Type;
    std::string PayChannel;  // as stored: empty on rows from before channels were kept
    int64_t Cnt = 0;
    int64_t Cash = 0;      // every trade's cash, the zeros included
    int64_t CashCnt = 0;   // those that moved cash
    int64_t PlainCnt = 0;  // those that moved no count card's value
    int64_t PlainCash = 0;

    static const RecordLayout<TradeDayTotal>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const TradeDayTotal& r);
void from_json(const nlohmann::json& j, TradeDayTotal& r);

}  // namespace tellam::model
