// The shop's business summary over a window, read with as little work as the
// engines allow. The trades' figures come from their running totals per local
// day (trade_day_totals.h), so a year's summary reads a few rows a day instead
// of every trade again; the bills, whose status changes, are sought by status
// on the index led by it, which hands the rows over already grouped (SQLite
// has no hashed grouping and would sort them).
#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <utility>

#include "repository/alias_rows.h"
#include "repository/trade/trade_day_totals.h"
#include "repository/trade/trade_repository.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

namespace {

bool Known(std::string_view type, std::string_view channel) {
    const auto& types = model::TradeAction::kValues;
    const auto& channels = model::PayChannel::kValues;
    return std::find(types.begin(), types.end(), type) != types.end() &&
           (channel.empty() || std::find(channels.begin(), channels.end(), channel) != channels.end());
}

struct Bills {
    BillCountStat Normal;
    int64_t RefundCount = 0, RefundSum = 0, CanceledCount = 0, CanceledPaidSum = 0;
};

// A seek per status on the index led by it; the parts are numbered, as a
// union promises no order of its own.
Result<Bills> readBills(platform::sql::DB& db, TimePoint start, TimePoint end) {
    Bills out;
    const std::string window = " FROM `bills` WHERE `deleted_at` IS NULL AND `status` = ? AND `created_at` >= ? AND "
                               "`created_at` < ?";
    auto bills = TL_TRY(db.Query(
        "SELECT 1 AS `part`, COUNT(*) AS `cnt`, COALESCE(SUM(CASE WHEN COALESCE(`times_card_id`, 0) > 0 THEN 1 ELSE "
        "0 END), 0) AS `card_count`, COALESCE(SUM(`paid_amount`), 0) AS `paid_sum`, COALESCE(SUM(`cash_pay`), 0) AS "
        "`cash_pay_sum`, COALESCE(SUM(`card_deduct_amt`), 0) AS `card_deduct_sum`, COALESCE(SUM(`gift_deduct_amt`), "
        "0) AS `gift_deduct_sum`, COALESCE(SUM(CASE WHEN `paid_amount` > `cash_pay` THEN 1 ELSE 0 END), 0) AS "
        "`balance_pay_count`, 0 AS `refund_sum`" +
            window +
            " UNION ALL SELECT 2, COUNT(*), 0, 0, 0, 0, 0, 0, COALESCE(SUM(`refund_balance` + `refund_cash`), 0)" +
            window + " UNION ALL SELECT 3, COUNT(*), 0, COALESCE(SUM(`paid_amount`), 0), 0, 0, 0, 0, 0" + window +
            " ORDER BY `part`",
        {std::string(model::BillStatus::kNormal), start, end, std::string(model::BillStatus::kRefund), start, end,
         std::string(model::BillStatus::kCanceled), start, end}));
    struct StatusRow : BillCountStat {
        int64_t Part = 0, RefundSum = 0;
    };
    using B = StatusRow;
    const auto stats = TL_TRY(ReadByAlias<B>(
        bills, Alias("part", &B::Part), Alias("cnt", &B::Cnt), Alias("card_count", &B::CardCount),
        Alias("paid_sum", &B::PaidSum), Alias("cash_pay_sum", &B::CashPaySum),
        Alias("card_deduct_sum", &B::CardDeductSum), Alias("gift_deduct_sum", &B::GiftDeductSum),
        Alias("balance_pay_count", &B::BalancePayCount), Alias("refund_sum", &B::RefundSum)));
    for (const auto& r : stats) {
        if (r.Part == 1) out.Normal = r;
        if (r.Part == 2) {
            out.RefundCount = r.Cnt;
            out.RefundSum = r.RefundSum;
        }
        if (r.Part == 3) {
            out.CanceledCount = r.Cnt;
            out.CanceledPaidSum = r.PaidSum;
        }
    }
    return out;
}

}  // namespace

Result<ShopSummaryFigures> TradeRepository::SumShopSummary(TimePoint start, TimePoint end) const {
    // The bills are read beside the trades, on a connection of the pool of
    // their own (readers of the write-ahead log do not wait for each other).
    // A failure is still the first in this order: trades, bills.
    auto billRead = std::async(std::launch::async, [db = db_, start, end] { return readBills(*db, start, end); });
    auto dayRows = SumTradeDays(*db_, start, end);
    auto billRows = billRead.get();
    const auto days = TL_TRY(std::move(dayRows));
    const Bills bills = TL_TRY(std::move(billRows));

    ShopSummaryFigures out;
    out.NormalBills = bills.Normal;
    out.RefundBillCount = bills.RefundCount;
    out.RefundSum = bills.RefundSum;
    out.CanceledBillCount = bills.CanceledCount;
    out.CanceledPaidSum = bills.CanceledPaidSum;

    for (const auto& day : days.Days) {
        if (day.Cnt != 0) out.DailyCash.push_back({day.Day, day.Cash});
    }
    // Keyed by the texts, byte for byte.
    std::map<std::pair<std::string, std::string>, const TradeGroupFigures*> groups;
    bool exact = true;
    for (const auto& g : days.Groups) {
        // A collation that folds case or pads would let "CASH " group with
        // "cash" in the engine's own grouping.
        exact = exact && Known(g.Type, g.PayChannel);
        groups[{g.Type, g.PayChannel}] = &g;
    }
    if (!exact) {
        // A type or channel the program does not write: the groups as the
        // engine forms them.
        out.CashByAction = TL_TRY(sumCashByAction(start, end, 0));
        out.CashByChannel = TL_TRY(sumCashByActionChannel(start, end, 0));
    } else {
        // Keyed by the texts, the groups come out in byte order, which for
        // these texts is the order of both engines' ORDER BY: small letters
        // and "_", and no two of them first differ where one has "_".
        std::map<std::string, TradeActionSum> byType;
        std::map<std::pair<std::string, std::string>, TradeActionChannelSum> byChannel;
        for (const auto& [_, group] : groups) {
            const TradeGroupFigures& g = *group;
            if (g.PlainCnt != 0) {
                auto& a = byType[g.Type];
                a.Type = model::TradeAction(g.Type);
                a.CashDelta += g.PlainCash;
                a.Count += g.PlainCnt;
            }
            if (g.CashCnt != 0) {
                const std::string channel = g.PayChannel.empty() ? std::string(model::PayChannel::kCash) : g.PayChannel;
                auto& c = byChannel[{g.Type, channel}];
                c.Type = model::TradeAction(g.Type);
                c.PayChannel = model::PayChannel(channel);
                c.CashDelta += g.Cash;
                c.Cnt += g.CashCnt;
            }
        }
        for (auto& [_, a] : byType) out.CashByAction.push_back(std::move(a));
        for (auto& [_, c] : byChannel) out.CashByChannel.push_back(std::move(c));
    }
    return out;
}

}  // namespace tellam::repository
