// The held orders of BillRepository.
#include "model/record_store.h"
#include "repository/alias_rows.h"
#include "repository/bill/bill_repository.h"

namespace tellam::repository {

using model::PendingOrder;
using model::PendingOrderStatus;

namespace {

// Whether the held order is still pending, read with its row locked (FOR
// UPDATE on MySQL; SQLite's immediate transaction already holds the write
// lock). The lock is taken on the primary key alone, before any write: a
// locking read or update that went through the status index as well would
// let two tills each hold one index entry the other needs, and InnoDB would
// end one of them as a deadlock instead of letting it find the order gone.
Result<bool> LockPending(platform::sql::Tx& tx, uint64_t id) {
    std::string sql = "SELECT `status` AS `status` FROM `pending_orders` WHERE `id` = ?";
    if (tx.dialect() == platform::sql::Dialect::MySQL) sql += " FOR UPDATE";
    const auto status = TL_TRY(ReadValueByAlias<std::string>(TL_TRY(tx.Query(sql, {id})), "status"));
    return status == PendingOrderStatus::kPending;
}

// The transition of a locked pending order to `status`.
Status Leave(platform::sql::Tx& tx, uint64_t id, const platform::sql::Args& sets, std::string_view setSQL) {
    if (!TL_TRY(LockPending(tx, id))) return Fail(ErrPendingOrderGone);
    platform::sql::Args args = sets;
    args.emplace_back(id);
    args.emplace_back(PendingOrderStatus::kPending);
    // The status itself changes, so the row counts as changed on both engines.
    auto res = TL_TRY(tx.Exec("UPDATE `pending_orders` SET " + std::string(setSQL) + " WHERE `id` = ? AND `status` = ?",
                              args));
    if (res.changed != 1) return Fail(ErrPendingOrderGone);
    return Ok();
}

}  // namespace

Status BillRepository::CreatePendingOrder(PendingOrder& order) const {
    return model::Insert(*db_, order, clock_.Now());
}

Status BillRepository::UpdatePendingOrder(PendingOrder& order) const {
    order.UpdatedAt = clock_.Now();
    const auto& layout = PendingOrder::Layout();
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        if (!TL_TRY(LockPending(tx, order.ID))) return Fail(ErrPendingOrderGone);
        platform::sql::Args args;
        std::string set;
        for (const char* col : {"member_id", "member_name", "mode", "total_amount", "reduction_amt", "rounding_type",
                                "estimated_amount", "items", "timed_service_ids", "updated_at"}) {
            if (!set.empty()) set += ", ";
            set += model::QuoteIdent(col) + " = ?";
            for (const auto& f : layout.fields()) {
                if (f.column == col) args.push_back(layout.ValueOf(f, order));
            }
        }
        args.emplace_back(order.ID);
        args.emplace_back(PendingOrderStatus::kPending);
        // The row is ours until commit, so the condition holds; how many rows
        // MySQL reports as changed does not matter.
        TL_CHECK(tx.Exec("UPDATE `pending_orders` SET " + set + " WHERE `id` = ? AND `status` = ?", args));
        return Ok();
    });
}

Result<PendingOrder> BillRepository::FindPendingOrderByID(uint64_t id) const {
    auto found = TL_TRY(model::FindByID<PendingOrder>(*db_, id));
    if (!found) return Fail(platform::sql::ErrRecordNotFound);
    return std::move(*found);
}

Result<std::vector<PendingOrder>> BillRepository::ListPendingOrders() const {
    return model::Select<PendingOrder>(*db_, "`status` = ?", {PendingOrderStatus::kPending},
                                       "ORDER BY `updated_at` DESC, `id` DESC");
}

Status BillRepository::CancelPendingOrder(uint64_t id, uint64_t operatorID) const {
    return db_->WithTx([&](platform::sql::Tx& tx) {
        return Leave(tx, id, {PendingOrderStatus::kCanceled, operatorID, clock_.Now()},
                     "`status` = ?, `cancel_admin_id` = ?, `updated_at` = ?");
    });
}

Status completePendingOrderTx(platform::sql::Tx& tx, uint64_t pendingOrderID, uint64_t billID,
                              platform::sql::TimePoint at) {
    if (pendingOrderID == 0) return Ok();
    return Leave(tx, pendingOrderID, {PendingOrderStatus::kCompleted, billID, at},
                 "`status` = ?, `completed_bill_id` = ?, `updated_at` = ?");
}

}  // namespace tellam::repository
