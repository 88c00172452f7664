/*
 * Maps the per-day trade sums to the trade_day_totals table, a row being keyed by the day's two
 * bounds, the trade type and the pay channel. The one layout, built on first use, serves Table()
 * and the JSON conversions alike.
 */
#include "model/trade_day_total.h"

#include "model/record_layout_codec.h"

namespace tellam::model {

template class RecordLayout<TradeDayTotal>;

const RecordLayout<TradeDayTotal>& TradeDayTotal::Layout() {
    static const RecordLayout<TradeDayTotal> layout = [] {
        RecordLayout<TradeDayTotal> s("trade_day_totals");
        // Three trades with cash 500, 0 and -200 and card values 0, 300 and -100 make cnt 3, cash
        // 300, cash_cnt 2, plain_cnt 1 and plain_cash 500. A figure added here has to join the
        // index below as well, or sums that use it go back to the table's rows. That index is not
        // unique, so it does not stop a second row for the same day, type and channel.
        s.Id(&TradeDayTotal::ID)
            .CreatedAt(&TradeDayTotal::CreatedAt)
            .Col(&TradeDayTotal::DayStart, "day_start", Int64().NotNull().Comment("本地自然日起点(秒)"))
            .Col(&TradeDayTotal::DayEnd, "day_end", Int64().NotNull().Comment("次日起点(秒)"))
            .Col(&TradeDayTotal::Type, "type", Varchar(20).NotNull().Comment("交易类型"))
            .Col(&TradeDayTotal::PayChannel, "pay_channel", Varchar(20).NotNull().Comment("收款方式(原样)"))
            .Col(&TradeDayTotal::Cnt, "cnt", Int64().NotNull().Default("0").Comment("有效流水笔数"))
            .Col(&TradeDayTotal::Cash, "cash", Int64().NotNull().Default("0").Comment("现金变动合计(分)"))
            .Col(&TradeDayTotal::CashCnt, "cash_cnt",
                 Int64().NotNull().Default("0").Comment("现金变动非零的笔数"))
            .Col(&TradeDayTotal::PlainCnt, "plain_cnt",
                 Int64().NotNull().Default("0").Comment("卡抵扣变动为零的笔数"))
            .Col(&TradeDayTotal::PlainCash, "plain_cash",
                 Int64().NotNull().Default("0").Comment("卡抵扣变动为零者的现金变动合计(分)"))
            // A window's days are a range of their starts, summed from the
            // index alone.
            .Index("idx_trade_day_totals_day", {"day_start", "day_end", "type", "pay_channel", "cnt", "cash",
                                                "cash_cnt", "plain_cnt", "plain_cash"});
        return s;
    }();
    return layout;
}

void to_json(nlohmann::json& j, const TradeDayTotal& r) { j = TradeDayTotal::Layout().ToJson(r); }
void from_json(const nlohmann::json& j, TradeDayTotal& r) { TradeDayTotal::Layout().FromJson(j, r); }

}  // namespace tellam::model
