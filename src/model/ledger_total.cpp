/*
 * Maps the ledger's running total to the ledger_totals table and to JSON, both through the layout
 * that Layout() builds on its first call and hands out by reference afterwards.
 */
#include "model/ledger_total.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<LedgerTotal>;

const RecordLayout<LedgerTotal>& LedgerTotal::Layout() {
    static const RecordLayout<LedgerTotal> layout = [] {
        RecordLayout<LedgerTotal> s("ledger_totals");
        // trade_count alone goes without NOT NULL and a default: the migration counts the trades
        // only where it is NULL, so a default of 0 would pass for a finished count. A new row is
        // inserted with 0, which is exact while its checkpoint is 0.
        s.Id(&LedgerTotal::ID)
            .CreatedAt(&LedgerTotal::CreatedAt)
            .Col(&LedgerTotal::ThroughTradeID, "through_trade_id",
                 Uint64().NotNull().Default("0").Comment("已汇总到的交易ID(含)"))
            .Col(&LedgerTotal::BalanceDelta, "balance_delta",
                 Int64().NotNull().Default("0").Comment("截至该交易的有效流水余额变动合计(分)"))
            .Col(&LedgerTotal::TradeCount, "trade_count",
                 Int64().Comment("截至该交易的有效流水笔数，空为尚未清点"))
            .Col(&LedgerTotal::DaysThroughTradeID, "days_through_trade_id",
                 Uint64().NotNull().Default("0").Comment("按日汇总已汇总到的交易ID(含)"));
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const LedgerTotal& r) { j = LedgerTotal::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, LedgerTotal& r) { LedgerTotal::Layout().FromJson(j, r); }

}  // namespace tellam::model
