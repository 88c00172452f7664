#include "repository/bill/bill_total.h"

#include <optional>
#include <string>

#include "platform/sql/errors.h"
#include "repository/alias_rows.h"

namespace tellam::repository {

using platform::sql::Dialect;
using platform::sql::Tx;

namespace {

// The deleted bills, found through the index of `deleted_at`: there are
// few of them beside the live ones.
constexpr std::string_view kDeletedRows =
    "SELECT COUNT(*) FROM `bills` AS d WHERE d.`deleted_at` IS NOT NULL";

struct Read {
    int64_t Counted = 0;
    int64_t Tail = 0;
    int64_t Deleted = 0;
};

struct Checkpoint {
    uint64_t ThroughBillID = 0;
};
struct Tail {
    uint64_t LastBillID = 0;
    int64_t Rows = 0;
};

}  // namespace

Result<BillCount> readBillCount(platform::sql::Executor& db) {
    // The rows after the checkpoint by their key alone, deleted or not: a
    // condition on `deleted_at` would let the planner take an index led by it.
    auto row = TL_TRY(ReadFirstByAlias<Read>(
        TL_TRY(
            db.Query("SELECT c.`bill_count` AS `counted`, (SELECT COUNT(*) FROM `bills` AS t WHERE t.`id` > "
                     "c.`through_bill_id`) AS `tail`, (" +
                     std::string(kDeletedRows) + ") AS `deleted` FROM `bill_totals` AS c WHERE c.`id` = 1")),
        Alias("counted", &Read::Counted), Alias("tail", &Read::Tail), Alias("deleted", &Read::Deleted)));
    if (row) return BillCount{row->Counted + row->Tail - row->Deleted, row->Tail};
    // No checkpoint row (the migration makes one): every bill, every time.
    auto live = TL_TRY(db.QueryRow("SELECT COUNT(*) FROM `bills` WHERE `deleted_at` IS NULL"));
    return BillCount{live ? live->Get<int64_t>(0) : 0, 0};
}

Status advanceBillTotal(platform::sql::DB& db) {
    const bool mysql = db.dialect() == Dialect::MySQL;
    // NOWAIT: a writer between its insert and its end holds the row; the move
    // is skipped rather than made to wait, which would hold every new bill
    // behind it.
    Status st = db.WithTx([&](Tx& tx) -> Status {
        auto cp = TL_TRY(ReadFirstByAlias<Checkpoint>(
            TL_TRY(
                tx.Query(std::string("SELECT `through_bill_id` AS `through_bill_id` FROM `bill_totals` WHERE "
                                     "`id` = 1") +
                         (mysql ? " FOR UPDATE NOWAIT" : ""))),
            Alias("through_bill_id", &Checkpoint::ThroughBillID)));
        if (!cp) return Ok();
        // A plain read, also on MySQL: its snapshot is made here, at the
        // transaction's first plain read, with the row already taken, when no
        // writer is between its insert and its end, so it holds every bill
        // up to the newest. A locking read would wait on a bill a cancel or
        // refund holds, keeping every checkout waiting for the row meanwhile.
        auto tail = TL_TRY(ReadFirstByAlias<Tail>(
            TL_TRY(tx.Query(
                "SELECT COALESCE(MAX(t.`id`), 0) AS `last_bill_id`, COUNT(*) AS `tail_rows` FROM `bills` "
                "AS t WHERE t.`id` > ?",
                {cp->ThroughBillID})),
            Alias("last_bill_id", &Tail::LastBillID), Alias("tail_rows", &Tail::Rows)));
        if (!tail || tail->LastBillID == 0) return Ok();
        TL_TRY(tx.Exec(
            "UPDATE `bill_totals` SET `through_bill_id` = ?, `bill_count` = `bill_count` + ? WHERE `id` = 1",
            {tail->LastBillID, tail->Rows}));
        return Ok();
    });
    if (!st && mysql && st.error().Is(platform::sql::ErrBusy)) return Ok();
    return st;
}

Status holdBillTotal(Tx& tx) {
    if (tx.dialect() != Dialect::MySQL) return Ok();
    TL_TRY(tx.QueryRow("SELECT `id` FROM `bill_totals` WHERE `id` = 1 LOCK IN SHARE MODE"));
    return Ok();
}

}  // namespace tellam::repository
