/*
 * Writes a trade with its attribution and commission rows, and derives the negative rows of a
 * cancel or refund from the trade it reverses. A new trade goes through createTrade first, because
 * the id it receives keys the other two inserts. A reversal's own trade must likewise be stored
 * before its rows are derived. The bill and recharge entry points only find the source trade; both
 * then hand over to applyReversalCommissionTx, which locks, rereads, scales and replaces. The only
 * state kept between calls is the test hook, guarded by its mutex.
 */
#include "repository/trade/trade_ledger.h"

#include <limits>
#include <mutex>
#include <utility>

#include "model/record_store.h"
#include "model/trade_employee.h"
#include "model/trade_rules.h"
#include "repository/trade/ledger_total.h"
#include "repository/trade/trade_commission_repository.h"

namespace tellam::repository {

using model::Trade;
using model::TradeCommission;
using model::TradeEmployee;
using platform::sql::Dialect;
using platform::sql::TimePoint;
using platform::sql::Tx;

namespace {

// What makes a read inside the transaction see the rows as committed now. On
// MySQL a plain read under REPEATABLE READ shows the snapshot of the
// transaction's first read; a shared lock reads the newest committed rows
// and keeps them until the end. "LOCK IN SHARE MODE" is the spelling that
// MySQL and MariaDB both accept.
std::string CurrentRead(const Tx& tx) {
    // The leading space matters: the text is appended straight after an ORDER BY or LIMIT clause.
    return tx.dialect() == Dialect::MySQL ? " LOCK IN SHARE MODE" : "";
}

// -v, held at the top of the range for the one value that has no negation.
int64_t Negated(int64_t v) {
    // Negating the minimum would overflow, which is undefined behaviour for a signed integer.
    return v == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -v;
}

std::mutex g_hookMu;
ReversalHook g_hook;

// The hook is copied under the mutex and called after its release, so a hook that blocks for long
// does not hold up SetReversalHookForTesting on another thread.
void RunReversalHook(ReversalStage stage, const Trade& source) {
    ReversalHook hook;
    {
        std::lock_guard lock(g_hookMu);
        hook = g_hook;
    }
    if (hook) hook(stage, source);
}

Result<std::optional<Trade>> FirstTrade(Tx& tx, std::string_view cond, const platform::sql::Args& args) {
    auto rows = TL_TRY(model::Select<Trade>(tx, cond, args, "ORDER BY `id` ASC LIMIT 1"));
    if (rows.empty()) return std::optional<Trade>();
    return std::optional<Trade>(std::move(rows.front()));
}

}  // namespace

void SetReversalHookForTesting(ReversalHook hook) {
    std::lock_guard lock(g_hookMu);
    g_hook = std::move(hook);
}

Status createTrade(Tx& tx, TimePoint at, Trade& trade) {
    // The hold has to come before the insert and lasts until the transaction ends; otherwise a
    // checkpoint could move past this trade's id while its row is still uncommitted, and the
    // totals would miss it.
    TL_CHECK(holdLedgerTotal(tx));
    trade.CreatedAt = at;
    return model::Insert(tx, trade, at);
}

Status insertTradeEmployees(Tx& tx, TimePoint at, uint64_t tradeID, const std::vector<TradeEmployeeInput>& rows) {
    // Without rows the statement would end at VALUES, which is not valid SQL.
    if (rows.empty()) return Ok();
    std::string sql =
        "INSERT INTO `trade_employees` (`created_at`, `updated_at`, `trade_id`, `employee_id`, `employee_name`, "
        "`share_bp`, `commission_amount`) VALUES ";
    platform::sql::Args args;
    args.reserve(rows.size() * 7);
    for (size_t i = 0; i < rows.size(); ++i) {
        sql += i == 0 ? "(?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?)";
        const auto& r = rows[i];
        // Seven values per row in the order of the column list, `at` filling both time columns;
        // two rows bind 14 values.
        args.insert(args.end(), {at, at, tradeID, r.EmployeeID, r.EmployeeName, r.ShareBp, r.CommissionAmount});
    }
    TL_CHECK(tx.Exec(sql, args));
    return Ok();
}

Status insertTradeCommission(Tx& tx, TimePoint at, uint64_t tradeID, uint64_t operatorID,
                             const std::optional<TradeCommission>& commission) {
    if (!commission) return Ok();
    TradeCommission row = *commission;
    // A record loaded from another trade may carry that row's id, so it is cleared before the
    // insert. Modes, rate and amounts pass through unchanged.
    row.ID = 0;
    row.CreatedAt = at;
    row.TradeID = tradeID;
    row.SetAt = at;
    row.SetByID = operatorID;
    return model::Insert(tx, row, at);
}

Result<std::optional<Trade>> findBillSourceTrade(Tx& tx, uint64_t billID) {
    return FirstTrade(tx, "`bill_id` = ? AND `type` IN (?, ?)",
                      {billID, model::TradeAction::kConsume, model::TradeAction::kTimesCardConsume});
}

Status copyTradeEmployeesFromBill(Tx& tx, TimePoint at, const Trade& reversal, uint64_t billID,
                                  uint64_t operatorID) {
    auto source = TL_TRY(findBillSourceTrade(tx, billID));
    if (!source) return Ok();
    return applyReversalCommissionTx(tx, at, *source, reversal, operatorID);
}

Status copyTradeEmployeesFromRecharge(Tx& tx, TimePoint at, const Trade& reversal, uint64_t rechargeID,
                                      uint64_t operatorID) {
    auto source = TL_TRY(FirstTrade(tx, "`recharge_id` = ? AND `type` = ?",
                                    {rechargeID, model::TradeAction::kRecharge}));
    if (!source) return Ok();
    return applyReversalCommissionTx(tx, at, *source, reversal, operatorID);
}

Status applyReversalCommissionTx(Tx& tx, TimePoint at, const Trade& source, const Trade& reversal,
                                 uint64_t operatorID) {
    RunReversalHook(ReversalStage::BeforeSourceLock, source);
    if (tx.dialect() == Dialect::MySQL) {
        // Only the lock is wanted, so the result is dropped. The ratio below uses the amounts in
        // `source` as the caller passed them.
        TL_CHECK(tx.Query("SELECT `id` FROM `trades` WHERE `id` = ? FOR UPDATE", {source.ID}));
    }
    RunReversalHook(ReversalStage::SourceLocked, source);
    const std::string current = CurrentRead(tx);
    auto rows = TL_TRY(model::Select<TradeEmployee>(tx, "`trade_id` = ?", {source.ID},
                                                    "ORDER BY `employee_id` ASC" + current));
    auto commissions =
        TL_TRY(model::Select<TradeCommission>(tx, "`trade_id` = ?", {source.ID}, "LIMIT 1" + current));
    const TradeCommission* commission = commissions.empty() ? nullptr : &commissions.front();

    const int64_t ratio = model::ReversalRatioBp(&source, &reversal);
    std::vector<TradeEmployee> copies;
    copies.reserve(rows.size());
    for (const auto& r : rows) {
        TradeEmployee copy;
        copy.EmployeeID = r.EmployeeID;
        copy.EmployeeName = r.EmployeeName;
        copy.ShareBp = r.ShareBp;
        copies.push_back(std::move(copy));
    }
    int64_t total = 0;
    if (commission != nullptr) {
        // Scaled first, then negated: 1000 at 333 bp gives 33, then -33. The negated total is what
        // gets split, and `parts` lines up with `copies` by index because both follow `rows`.
        total = Negated(model::ScaleByBp(commission->CommissionAmount, ratio));
        std::vector<uint64_t> ids;
        std::vector<int64_t> shares;
        for (const auto& r : rows) {
            ids.push_back(r.EmployeeID);
            shares.push_back(r.ShareBp);
        }
        const auto parts = model::SplitCommission(total, ids, shares);
        for (size_t i = 0; i < parts.size(); ++i) copies[i].CommissionAmount = parts[i];
    }

    TL_CHECK(replaceTradeEmployeesTx(tx, at, reversal.ID, copies));
    // Deleted even when nothing follows, so a reversal derived again loses a commission its source
    // no longer has.
    TL_CHECK(deleteTradeCommissionTx(tx, reversal.ID));
    if (commission == nullptr) return Ok();

    TradeCommission copy;
    copy.CommissionMode = commission->CommissionMode;
    copy.PerformanceMode = commission->PerformanceMode;
    copy.CommissionRateBp = commission->CommissionRateBp;
    copy.PerformanceAmount = Negated(model::ScaleByBp(commission->PerformanceAmount, ratio));
    copy.CommissionAmount = total;
    return insertTradeCommission(tx, at, reversal.ID, operatorID, copy);
}

}  // namespace tellam::repository
