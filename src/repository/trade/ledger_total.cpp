#include "repository/trade/ledger_total.h"

#include <string>

#include "platform/sql/errors.h"

namespace tellam::repository {

using platform::sql::Dialect;
using platform::sql::Tx;

// The trades after the checkpoint are found by their key alone: a condition
// on `deleted_at` in the WHERE clause would let the planner prefer an index
// led by it, and read every trade.
constexpr std::string_view kLiveDelta = "CASE WHEN t.`deleted_at` IS NULL THEN t.`balance_delta` ELSE 0 END";

Result<LedgerBalance> readLedgerBalance(platform::sql::Executor& db) {
    const std::string live(kLiveDelta);
    // With no trade after the checkpoint the join gives one row of NULLs,
    // whose NULL `deleted_at` must not count as a live trade.
    auto row = TL_TRY(db.QueryRow(
        "SELECT c.`balance_delta` + COALESCE(SUM(" + live + "), 0) AS `total`, COUNT(CASE WHEN t.`id` IS NOT NULL "
        "AND t.`deleted_at` IS NULL THEN 1 END) AS `tail`, c.`trade_count` AS `counted` FROM `ledger_totals` AS c "
        "LEFT JOIN `trades` AS t ON "
        "t.`id` > c.`through_trade_id` WHERE c.`id` = 1 GROUP BY c.`balance_delta`, c.`trade_count`"));
    if (row) {
        LedgerBalance out{row->Get<int64_t>(0), row->Get<int64_t>(1), std::nullopt};
        if (auto counted = row->Get<std::optional<int64_t>>(2)) out.Count = *counted + out.TailCount;
        return out;
    }
    // No checkpoint row (the migration makes one): the whole ledger, every time.
    auto all = TL_TRY(db.QueryRow("SELECT COALESCE(SUM(" + live + "), 0) AS `total`, COUNT(CASE WHEN "
                                  "t.`deleted_at` IS NULL THEN 1 END) AS `tail` FROM `trades` AS t"));
    if (!all) return LedgerBalance{0, 0, 0};
    return LedgerBalance{all->Get<int64_t>(0), all->Get<int64_t>(1), all->Get<int64_t>(1)};
}

Status advanceLedgerTotal(platform::sql::DB& db) {
    const bool mysql = db.dialect() == Dialect::MySQL;
    // NOWAIT: a writer between its insert and its end holds the row; the
    // move is skipped rather than made to wait, which would hold every new
    // trade behind it.
    Status st = db.WithTx([&](Tx& tx) -> Status {
        auto cp = TL_TRY(tx.QueryRow(
            std::string("SELECT `through_trade_id`, `balance_delta` FROM `ledger_totals` WHERE `id` = 1") +
            (mysql ? " FOR UPDATE NOWAIT" : "")));
        if (!cp) return Ok();
        const auto through = cp->Get<uint64_t>(0);
        // A locking read on MySQL: the newest committed rows, not the
        // transaction's snapshot.
        auto tail = TL_TRY(tx.QueryRow("SELECT COALESCE(SUM(" + std::string(kLiveDelta) +
                                           "), 0), COALESCE(MAX(t.`id`), 0), COUNT(CASE WHEN t.`deleted_at` IS "
                                           "NULL THEN 1 END) FROM `trades` AS t WHERE t.`id` > ?" +
                                           (mysql ? " LOCK IN SHARE MODE" : ""),
                                       {through}));
        if (!tail || tail->Get<uint64_t>(1) == 0) return Ok();
        // A count not taken yet stays so (NULL plus the tail is NULL).
        TL_TRY(tx.Exec("UPDATE `ledger_totals` SET `through_trade_id` = ?, `balance_delta` = ?, `trade_count` = "
                       "`trade_count` + ? WHERE `id` = 1",
                       {tail->Get<uint64_t>(1), cp->Get<int64_t>(1) + tail->Get<int64_t>(0), tail->Get<int64_t>(2)}));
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
