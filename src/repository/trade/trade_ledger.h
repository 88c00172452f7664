#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "platform/sql/db.h"

// The writers of the trade ledger. Every one runs inside the transaction of
// the caller (a checkout, a cancel or refund, a recharge or its cancel, a card
// opening, a withdrawal), stamps what it writes with the caller's time, takes
// no program lock and hands database errors back unchanged, so that the
// caller's rollback takes the business record, its trade and the trade's
// attribution and commission together.
namespace tellam::repository {

// One attribution row to write with a new trade.
struct TradeEmployeeInput {
    uint64_t EmployeeID = 0;
    std::string EmployeeName;  // the name as it is now; later renames leave it
    int64_t ShareBp = 0;
    int64_t CommissionAmount = 0;

    bool operator==(const TradeEmployeeInput&) const = default;
};

// Inserts `trade` created (and updated) at `at`; afterwards it carries its id.
// Nothing it refers to (member, bill, attribution, commission) is written.
[[nodiscard]] Status createTrade(platform::sql::Tx& tx, platform::sql::TimePoint at, model::Trade& trade);

// The attribution rows of trade `tradeID`, in the order of `rows`, in one
// statement. No rows: nothing. An employee named twice breaks the unique
// index and fails the whole insert.
[[nodiscard]] Status insertTradeEmployees(platform::sql::Tx& tx, platform::sql::TimePoint at, uint64_t tradeID,
                                          const std::vector<TradeEmployeeInput>& rows);

// A copy of `commission` as the commission of trade `tradeID`, set at `at` by
// `operatorID`; `commission` itself is left as it was. None: nothing.
[[nodiscard]] Status insertTradeCommission(platform::sql::Tx& tx, platform::sql::TimePoint at, uint64_t tradeID,
                                           uint64_t operatorID,
                                           const std::optional<model::TradeCommission>& commission);

// The trade a bill was paid with: its first "consume" or "times_card_consume"
// row. None when the bill has no such row.
[[nodiscard]] Result<std::optional<model::Trade>> findBillSourceTrade(platform::sql::Tx& tx, uint64_t billID);

// The attribution and commission of a bill's source trade, reversed onto
// `reversal` (applyReversalCommissionTx). A bill without a source trade gives
// the reversal nothing.
[[nodiscard]] Status copyTradeEmployeesFromBill(platform::sql::Tx& tx, platform::sql::TimePoint at,
                                                const model::Trade& reversal, uint64_t billID, uint64_t operatorID);

// The same for a recharge, whose source is its first "recharge" trade.
[[nodiscard]] Status copyTradeEmployeesFromRecharge(platform::sql::Tx& tx, platform::sql::TimePoint at,
                                                    const model::Trade& reversal, uint64_t rechargeID,
                                                    uint64_t operatorID);

// Makes the attribution and commission of `reversal` the negative image of
// those of `source`, scaled by how much of the source it reverses
// (ReversalRatioBp): the reversal's own rows are replaced by copies of the
// source's in employee id order, each with its part of the negated commission
// total (0 when the source has no commission), and its commission row by a
// scaled, negated copy of the source's (none when the source has none).
//
// The source's trade row is locked first, on MySQL with SELECT ... FOR
// UPDATE (on SQLite the immediate transaction already keeps every other
// writer out), and its rows are then read as they stand now rather than as
// of the transaction's first read: a manager saving new commission settings
// for the source at the same moment either finishes before and is seen, or
// waits for this reversal and re-derives it. The caller has locked the member
// row before, so the order of locks is member, then trade.
[[nodiscard]] Status applyReversalCommissionTx(platform::sql::Tx& tx, platform::sql::TimePoint at,
                                               const model::Trade& source, const model::Trade& reversal,
                                               uint64_t operatorID);

// Test hook: called by applyReversalCommissionTx on the thread of the
// reversal's transaction just before it locks the source trade and just
// after, so that a test can hold a cancel or refund at either point while
// another transaction runs. An empty hook clears it.
enum class ReversalStage { BeforeSourceLock, SourceLocked };
using ReversalHook = std::function<void(ReversalStage stage, const model::Trade& source)>;
void SetReversalHookForTesting(ReversalHook hook);

}  // namespace tellam::repository
