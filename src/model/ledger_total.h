#pragma once

#include <cstdint>
#include <optional>
#include <nlohmann/json.hpp>

#include "model/record_layout.h"

namespace tellam::model {

// The balance change of the whole trade ledger up to a trade, kept so that
// the balance statistics sum only the trades after it: the ledger is
// append-only (a cancel or refund adds a row), so the sum up to a trade never
// changes once every trade up to it is committed, and neither does their
// number. One row, id 1.
struct LedgerTotal {
    uint64_t ID = 0;
    TimePoint CreatedAt{};
    // The live trades with ids up to this one are summed in BalanceDelta.
    uint64_t ThroughTradeID = 0;
    int64_t BalanceDelta = 0;
    // How many live trades have ids up to ThroughTradeID; empty until the
    // migration has counted them in a file older than this column.
    std::optional<int64_t> TradeCount;
    // The live trades with ids up to this one are in the day totals
    // (TradeDayTotal); 0 in a file that has none yet.
    uint64_t DaysThroughTradeID = 0;

    static const RecordLayout<LedgerTotal>& Layout();
    static const platform::sql::Table& Table() { return Layout().table(); }
};

void to_json(nlohmann::json& j, const LedgerTotal& r);
void from_json(const nlohmann::json& j, LedgerTotal& r);

}  // namespace tellam::model
