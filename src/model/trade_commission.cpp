/*
 * Maps the commission settings and result of a trade to the trade_commissions table. The layout is
 * a function-local static, so its first use builds it, once even under concurrent calls, and the
 * table description and JSON conversions then share that object.
 */
#include "model/trade_commission.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TradeCommission>;

const RecordLayout<TradeCommission>& TradeCommission::Layout() {
    static const RecordLayout<TradeCommission> layout = [] {
        RecordLayout<TradeCommission> s("trade_commissions");
        // The unique index on trade_id is what holds a trade to one commission row: a second
        // insert for the same trade fails, so a changed commission has to update the row in place.
        // set_at is a column apart from updated_at and has no default, so a writer has to supply
        // it.
        s.Id(&TradeCommission::ID)
            .CreatedAt(&TradeCommission::CreatedAt)
            .UpdatedAt(&TradeCommission::UpdatedAt)
            .Col(&TradeCommission::TradeID, "trade_id", Uint64().NotNull().Comment("交易ID"))
            .Unique("udx_trade_commission", {"trade_id"})
            .Col(&TradeCommission::CommissionMode, "commission_mode",
                 Varchar(20).NotNull().Comment("提成算法(ratio/fixed/none)"))
            .Col(&TradeCommission::PerformanceMode, "performance_mode",
                 Varchar(20).NotNull().Comment("业绩金额口径(actual/specified)"))
            .Col(&TradeCommission::PerformanceAmount, "performance_amount",
                 Int64().NotNull().Default("0").Comment("业绩金额(分)"))
            .Col(&TradeCommission::CommissionRateBp, "commission_rate_bp",
                 Int64().NotNull().Default("0").Comment("提成比例(万分比)"))
            .Col(&TradeCommission::CommissionAmount, "commission_amount",
                 Int64().NotNull().Default("0").Comment("提成合计(分)"))
            .Col(&TradeCommission::SetAt, "set_at", Time().NotNull().Comment("设置时间"))
            .Col(&TradeCommission::SetByID, "set_by_id", Uint64().NotNull().Comment("设置人管理员ID"))
            .Indexed();
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TradeCommission& r) { j = TradeCommission::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TradeCommission& r) { TradeCommission::Layout().FromJson(j, r); }

}  // namespace tellam::model
