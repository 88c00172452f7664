/*
 * Stores a trade's commission and the employees it is attributed to, and keeps the trade's cancels
 * and refunds in step with them. Saving locks the trade, lists its reversals, replaces the trade's
 * own rows and only then derives each reversal from them, all in one transaction, so a failure at
 * any step undoes the whole save. The free functions work on the transaction or connection they
 * are given and leave the commit to the caller.
 */
#include "repository/trade/trade_commission_repository.h"

#include <string>

#include "model/record_store.h"
#include "model/trade_rules.h"
#include "repository/trade/trade_ledger.h"

namespace tellam::repository {

using model::Trade;
using model::TradeAction;
using model::TradeCommission;
using model::TradeEmployee;
using platform::sql::TimePoint;
using platform::sql::Tx;

namespace {

// An id of 0 is treated like an absent one, so it never selects the reversals of a bill or
// recharge numbered 0.
bool Names(const std::optional<uint64_t>& id) { return id && *id != 0; }

}  // namespace

Result<TradeCommission> TradeCommissionRepository::FindByTradeID(uint64_t tradeID) const {
    auto rows =
        TL_TRY(model::Select<TradeCommission>(*db_, "`trade_id` = ?", {tradeID}, "ORDER BY `id` LIMIT 1"));
    if (rows.empty()) return Fail(platform::sql::ErrRecordNotFound);
    return std::move(rows.front());
}

Status TradeCommissionRepository::Save(const Trade* trade, const std::optional<TradeCommission>& commission,
                                       const std::vector<TradeEmployee>& employees,
                                       uint64_t operatorID) const {
    if (trade == nullptr) return Fail(ErrSaveNoTrade);
    const uint64_t tradeID = trade->ID;
    return db_->WithTx([&](Tx& tx) -> Status {
        // Only the id is taken from the caller's trade. The type check, the listing and the
        // derivation all use the row read under the lock, so a stale copy in the caller's hands
        // does no harm.
        const Trade source = TL_TRY(model::LockByID<Trade>(tx, tradeID));
        if (!model::SupportsCommission(source)) {
            return Fail(Error::WithCause("交易 " + std::to_string(tradeID) + " 不支持设置提成",
                                         ErrTradeCommissionUnsupported));
        }
        // The first plain read of the transaction, and after the lock: on
        // MySQL it fixes the snapshot, which now holds every reversal that
        // committed before the lock was granted. A locking read here would
        // wait for a cancel that has written its reversal and is itself
        // waiting for the trade lock held here.
        const auto reversals = TL_TRY(ListTradeReversals(tx, source));

        const TimePoint at = clock_.Now();
        TL_CHECK(replaceTradeEmployeesTx(tx, at, tradeID, employees));
        TL_CHECK(deleteTradeCommissionTx(tx, tradeID));
        TL_CHECK(insertTradeCommission(tx, at, tradeID, operatorID, commission));
        for (const auto& reversal : reversals) {
            TL_CHECK(applyReversalCommissionTx(tx, at, source, reversal, operatorID));
        }
        return Ok();
    });
}

std::shared_ptr<TradeCommissionRepository> NewTradeCommissionRepository(std::shared_ptr<platform::sql::DB> db,
                                                                        const base::Clock& clock) {
    return std::make_shared<TradeCommissionRepository>(std::move(db), clock);
}

Status replaceTradeEmployeesTx(Tx& tx, TimePoint at, uint64_t tradeID,
                               const std::vector<TradeEmployee>& rows) {
    TL_CHECK(tx.Exec("DELETE FROM `trade_employees` WHERE `trade_id` = ?", {tradeID}));
    std::vector<TradeEmployeeInput> copies;
    copies.reserve(rows.size());
    // Only these four fields are taken over. The id, trade id and times in the given rows are
    // ignored, so rows read from the database can be passed back in.
    for (const auto& r : rows)
        copies.push_back({r.EmployeeID, r.EmployeeName, r.ShareBp, r.CommissionAmount});
    return insertTradeEmployees(tx, at, tradeID, copies);
}

// Deleting nothing is a success too, so a trade without a commission needs no check beforehand.
Status deleteTradeCommissionTx(Tx& tx, uint64_t tradeID) {
    TL_CHECK(tx.Exec("DELETE FROM `trade_commissions` WHERE `trade_id` = ?", {tradeID}));
    return Ok();
}

Result<std::vector<Trade>> ListTradeReversals(platform::sql::Executor& db, const Trade& trade) {
    // The bill is looked at first, so a trade that names both a bill and a recharge gets only the
    // reversals of its bill.
    if (Names(trade.BillID)) {
        return model::Select<Trade>(db, "`bill_id` = ? AND `type` IN (?, ?)",
                                    {*trade.BillID, TradeAction::kConsumeCancel, TradeAction::kRefund},
                                    "ORDER BY `id` ASC");
    }
    if (Names(trade.RechargeID)) {
        return model::Select<Trade>(db, "`recharge_id` = ? AND `type` = ?",
                                    {*trade.RechargeID, TradeAction::kRechargeCancel}, "ORDER BY `id` ASC");
    }
    return std::vector<Trade>();
}

}  // namespace tellam::repository
