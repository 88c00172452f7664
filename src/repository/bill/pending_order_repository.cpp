// The held orders of BillRepository.
#include "model/record_store.h"
#include "repository/bill/bill_repository.h"

namespace tellam::repository {

using model::PendingOrder;
using model::PendingOrderStatus;

Status BillRepository::CreatePendingOrder(PendingOrder& order) const {
    return model::Insert(*db_, order, clock_.Now());
}

Status BillRepository::UpdatePendingOrder(PendingOrder& order) const {
    order.UpdatedAt = clock_.Now();
    const auto& layout = PendingOrder::Layout();
    return db_->WithTx([&](platform::sql::Tx& tx) -> Status {
        std::string lock = "SELECT `id` FROM `pending_orders` WHERE `id` = ? AND `status` = ?";
        if (tx.dialect() == platform::sql::Dialect::MySQL) lock += " FOR UPDATE";
        auto held = TL_TRY(tx.QueryRow(lock, {order.ID, PendingOrderStatus::kPending}));
        if (!held) return Fail(ErrPendingOrderGone);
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
    // The status itself changes, so a matching row always counts as changed
    // on both engines.
    auto res = TL_TRY(db_->Exec(
        "UPDATE `pending_orders` SET `status` = ?, `cancel_admin_id` = ?, `updated_at` = ? WHERE `id` = ? AND "
        "`status` = ?",
        {PendingOrderStatus::kCanceled, operatorID, clock_.Now(), id, PendingOrderStatus::kPending}));
    if (res.changed != 1) return Fail(ErrPendingOrderGone);
    return Ok();
}

Status completePendingOrderTx(platform::sql::Tx& tx, uint64_t pendingOrderID, uint64_t billID,
                              platform::sql::TimePoint at) {
    if (pendingOrderID == 0) return Ok();
    auto res = TL_TRY(tx.Exec(
        "UPDATE `pending_orders` SET `status` = ?, `completed_bill_id` = ?, `updated_at` = ? WHERE `id` = ? AND "
        "`status` = ?",
        {PendingOrderStatus::kCompleted, billID, at, pendingOrderID, PendingOrderStatus::kPending}));
    if (res.changed != 1) return Fail(ErrPendingOrderGone);
    return Ok();
}

}  // namespace tellam::repository
