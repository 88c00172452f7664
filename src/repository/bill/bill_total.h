#pragma once

#include <cstdint>

#include "base/error.h"
#include "platform/sql/db.h"

// The number of live bills as a checkpointed running count
// (model::BillTotal): the bill rows up to a bill id, kept in its row, plus
// the rows after it, less the rows marked deleted, each read afresh. A bill
// row is never removed, so the kept number is exact only while no bill at or
// below the checkpoint can still appear; the checkpoint moves as the ledger
// total's does (repository/trade/ledger_total.h):
// - on SQLite the move is a write transaction, which no other writer runs
//   beside;
// - on MySQL every writer of a bill holds a shared lock on the count's row
//   from before its insert until it ends (holdBillTotal), and the move takes
//   the row exclusively without waiting: it moves only when no writer is
//   between its insert and its end.
// A restored backup brings its own row with its own bills.
namespace tellam::repository {

// How many bills may gather after the checkpoint before a list moves it.
inline constexpr int64_t kBillTailLimit = 1000;

struct BillCount {
    int64_t Live = 0;  // the live bills of the whole table
    int64_t Tail = 0;  // the bill rows after the checkpoint
};

// The checkpoint, the rows after it and the deleted rows, in one statement
// (one snapshot).
[[nodiscard]] Result<BillCount> readBillCount(platform::sql::Executor& db);

// Moves the checkpoint to the newest bill. On MySQL, while a writer holds the
// row, it changes nothing and succeeds: the next list tries again.
[[nodiscard]] Status advanceBillTotal(platform::sql::DB& db);

// Called by every writer of a bill in its transaction before the insert: on
// MySQL the shared lock above; nothing on SQLite.
[[nodiscard]] Status holdBillTotal(platform::sql::Tx& tx);

}  // namespace tellam::repository
