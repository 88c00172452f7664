#pragma once

#include <cstdint>
#include <optional>

#include "base/error.h"
#include "platform/sql/db.h"

// The whole ledger's balance change and number of live trades as a
// checkpointed running total
// (model::LedgerTotal): the sum and count of the live trades up to a trade
// id, kept in its row, plus those of the trades after it, read afresh. That is exact
// only while no trade at or below the checkpoint can still appear, so the
// checkpoint moves only over trades that are committed:
// - on SQLite the move is a write transaction, and the engine lets one
//   writer in at a time, so every trade it sees is committed and none with a
//   lower id can commit later;
// - on MySQL transactions commit in any order of their ids. Every writer of a
//   trade holds a shared lock on the total's row from before its insert until
//   it ends (holdLedgerTotal), and the move takes that row exclusively, without
//   waiting: it moves only when no writer is between its insert and its end,
//   and the writers that come meanwhile wait the moment it takes.
// A restored backup brings its own row with its own trades.
namespace tellam::repository {

// How many trades may gather after the checkpoint before a read moves it.
inline constexpr int64_t kLedgerTailLimit = 1000;

struct LedgerBalance {
    int64_t Total = 0;      // the whole ledger's balance change
    int64_t TailCount = 0;  // the live trades after the checkpoint
    // The live trades of the whole ledger; empty while the checkpoint's own
    // number is not counted yet.
    std::optional<int64_t> Count;
};

// The checkpoint and the trades after it, in one statement (one snapshot).
[[nodiscard]] Result<LedgerBalance> readLedgerBalance(platform::sql::Executor& db);

// Moves the checkpoint to the newest trade. On MySQL, while a writer holds
// the row, it changes nothing and succeeds: the next read tries again.
[[nodiscard]] Status advanceLedgerTotal(platform::sql::DB& db);

// Called by every writer of a trade in its transaction before the insert:
// on MySQL the shared lock above; nothing on SQLite.
[[nodiscard]] Status holdLedgerTotal(platform::sql::Tx& tx);

}  // namespace tellam::repository
