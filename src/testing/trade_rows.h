#pragma once

// Header only: it reaches up to the data model, which the testing library
// itself does not link.
//
// The attribution and commission rows of a trade as the tests of the ledger
// and the commission store read them back.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "model/record_store.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "platform/sql/db.h"

namespace tellam::testing {

// Rows as they were written, or by employee id.
enum class RowOrder { Written, ByEmployee };

inline std::vector<model::TradeEmployee> TradeEmployeesOf(platform::sql::Executor& db, uint64_t trade,
                                                          RowOrder order = RowOrder::Written) {
    auto rows = model::Select<model::TradeEmployee>(
        db, "`trade_id` = ?", {trade},
        order == RowOrder::Written ? "ORDER BY `id`" : "ORDER BY `employee_id`");
    EXPECT_TRUE(rows) << rows.error().Text();
    return rows ? *rows : std::vector<model::TradeEmployee>();
}

// The trade's commission; a second row for one trade fails the test.
inline std::optional<model::TradeCommission> TradeCommissionOf(platform::sql::Executor& db, uint64_t trade) {
    auto rows = model::Select<model::TradeCommission>(db, "`trade_id` = ?", {trade});
    EXPECT_TRUE(rows) << rows.error().Text();
    if (!rows || rows->empty()) return std::nullopt;
    EXPECT_EQ(rows->size(), 1u) << "trade " << trade;
    return rows->front();
}

// Writes one attribution row of `trade` as the ledger would.
inline void InsertTradeEmployee(platform::sql::Executor& db, uint64_t trade, uint64_t employee, std::string name,
                                int64_t shareBp, int64_t commission) {
    model::TradeEmployee e;
    e.TradeID = trade;
    e.EmployeeID = employee;
    e.EmployeeName = std::move(name);
    e.ShareBp = shareBp;
    e.CommissionAmount = commission;
    EXPECT_TRUE(model::Insert(db, e, base::SystemClock().Now())) << "trade employee " << employee;
}

// (employee id, share, commission) of each row.
using TradePart = std::tuple<uint64_t, int64_t, int64_t>;
inline std::vector<TradePart> TradePartsOf(platform::sql::Executor& db, uint64_t trade,
                                           RowOrder order = RowOrder::Written) {
    std::vector<TradePart> out;
    for (const auto& e : TradeEmployeesOf(db, trade, order))
        out.emplace_back(e.EmployeeID, e.ShareBp, e.CommissionAmount);
    return out;
}

}  // namespace tellam::testing
