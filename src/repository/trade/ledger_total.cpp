#include "repository/trade/ledger_total.h"

#include <string>

#include "platform/sql/errors.h"
#include "repository/alias_rows.h"

namespace tellam::repository {

using platform::sql::Dialect;
using platform::sql::Tx;

// The trades after the checkpoint are found by their key alone: a condition
// on `deleted_at` in the WHERE clause would let the planner prefer an index
// led by it, and read every trade.
constexpr std::string_view kLiveDelta = "CASE WHEN t.`deleted_at` IS NULL THEN t.`balance_delta` ELSE 0 END";

namespace {

// The balance read as the statement answers it: the checkpoint's own count
// is NULL until the migration has taken it.
struct Read {
    int64_t Total = 0;
    int64_t TailCount = 0;
    std::optional<int64_t> Counted;
};

// The checkpoint as it stands, and the trades after it as the move reads them.
struct Checkpoint {
    uint64_t ThroughTradeID = 0;
    int64_t BalanceDelta = 0;
};
struct LedgerTail {
    int64_t BalanceDelta = 0;
    uint64_t LastTradeID = 0;
    int64_t Live = 0;  // the live trades among them
};

}  // namespace

Result<LedgerBalance> readLedgerBalance(platform::sql::Executor& db) {
    const std::string live(kLiveDelta);
    // With no trade after the checkpoint the join gives one row of NULLs,
    // whose NULL `deleted_at` must not count as a live trade.
    auto row = TL_TRY(ReadFirstByAlias<Read>(
        TL_TRY(db.Query("SELECT c.`balance_delta` + COALESCE(SUM(" + live + "), 0) AS `total`, COUNT(CASE WHEN "
                        "t.`id` IS NOT NULL AND t.`deleted_at` IS NULL THEN 1 END) AS `tail`, c.`trade_count` AS "
                        "`counted` FROM `ledger_totals` AS c LEFT JOIN `trades` AS t ON t.`id` > "
                        "c.`through_trade_id` WHERE c.`id` = 1 GROUP BY c.`balance_delta`, c.`trade_count`")),
        Alias("total", &Read::Total), Alias("tail", &Read::TailCount), Alias("counted", &Read::Counted)));
    if (row) {
        LedgerBalance out{row->Total, row->TailCount, std::nullopt};
        if (row->Counted) out.Count = *row->Counted + out.TailCount;
        return out;
    }
    // No checkpoint row (the migration makes one): the whole ledger, every time.
    auto all = TL_TRY(ReadFirstByAlias<Read>(
        TL_TRY(db.Query("SELECT COALESCE(SUM(" + live + "), 0) AS `total`, COUNT(CASE WHEN "
                        "t.`deleted_at` IS NULL THEN 1 END) AS `tail` FROM `trades` AS t")),
        Alias("total", &Read::Total), Alias("tail", &Read::TailCount)));
    if (!all) return LedgerBalance{0, 0, 0};
    return LedgerBalance{all->Total, all->TailCount, all->TailCount};
}

Status advanceLedgerTotal(platform::sql::DB& db) {
    const bool mysql = db.dialect() == Dialect::MySQL;
    // NOWAIT: a writer between its insert and its end holds the row; the
    // move is skipped rather than made to wait, which would hold every new
    // trade behind it.
    Status st = db.WithTx([&](Tx& tx) -> Status {
        auto cp = TL_TRY(ReadFirstByAlias<Checkpoint>(
            TL_TRY(tx.Query(std::string("SELECT `through_trade_id` AS `through_trade_id`, `balance_delta` AS "
                                        "`balance_delta` FROM `ledger_totals` WHERE `id` = 1") +
                            (mysql ? " FOR UPDATE NOWAIT" : ""))),
            Alias("through_trade_id", &Checkpoint::ThroughTradeID), Alias("balance_delta", &Checkpoint::BalanceDelta)));
        if (!cp) return Ok();
        // A plain read, also on MySQL: its snapshot is made here, at the
        // transaction's first plain read, with the row already taken, when no
        // writer is between its insert and its end, so it holds every trade
        // up to the newest; a trade is never changed once written, so none
        // it holds can differ from its committed row. A locking read would
        // wait on a trade a cancel or refund holds, keeping every writer of
        // a trade waiting for the row meanwhile.
        auto tail = TL_TRY(ReadFirstByAlias<LedgerTail>(
            TL_TRY(tx.Query("SELECT COALESCE(SUM(" + std::string(kLiveDelta) +
                                "), 0) AS `balance_delta`, COALESCE(MAX(t.`id`), 0) AS `last_trade_id`, "
                                "COUNT(CASE WHEN t.`deleted_at` IS NULL THEN 1 END) AS `live` FROM `trades` "
                                "AS t WHERE t.`id` > ?",
                            {cp->ThroughTradeID})),
            Alias("balance_delta", &LedgerTail::BalanceDelta), Alias("last_trade_id", &LedgerTail::LastTradeID),
            Alias("live", &LedgerTail::Live)));
        if (!tail || tail->LastTradeID == 0) return Ok();
        // A count not taken yet stays so (NULL plus the tail is NULL).
        TL_TRY(tx.Exec("UPDATE `ledger_totals` SET `through_trade_id` = ?, `balance_delta` = ?, `trade_count` = "
                       "`trade_count` + ? WHERE `id` = 1",
                       {tail->LastTradeID, cp->BalanceDelta + tail->BalanceDelta, tail->Live}));
        return Ok();
    });
    if (!st && mysql && st.error().Is(platform::sql::ErrBusy)) return Ok();
    return st;
}

Status holdLedgerTotal(Tx& tx) {
    if (tx.dialect() != Dialect::MySQL) return Ok();
    TL_TRY(tx.QueryRow("SELECT `id` FROM `ledger_totals` WHERE `id` = 1 LOCK IN SHARE MODE"));
    return Ok();
}

}  // namespace tellam::repository
