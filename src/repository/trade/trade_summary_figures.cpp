// The shop's business summary over a window, read with as little work as the
// engines allow: SQLite has no hashed grouping, so a GROUP BY over a year of
// trades sorts every one of them, and that sort costs several times the
// read. Here the grouped figures come from seeks on indexes ordered by the
// groups (trades by type and channel, bills by status), which hand the rows
// over already grouped; only the days still need the time index.
#include <algorithm>
#include <future>
#include <map>
#include <string>
#include <utility>

#include "repository/alias_rows.h"
#include "repository/local_days.h"
#include "repository/trade/trade_report_sql.h"
#include "repository/trade/trade_repository.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;

namespace {

// The trades of the window per type and stored channel, each with what the
// three cash figures take from it. Only the program's own types and channels
// are sought (the index cannot be walked by group otherwise); the caller
// compares the rows found with the window's count.
struct TypeChannelRow {
    std::string Type, PayChannel;
    int64_t Cnt = 0;
    int64_t Cash = 0;      // every trade's cash, the zeros included
    int64_t CashCnt = 0;   // those that moved cash
    int64_t PlainCnt = 0;  // those that moved no count card's value
    int64_t PlainCash = 0;
};

template <class Values>
std::string AppendIn(const Values& values, Args& args) {
    std::string marks;
    for (const auto& v : values) {
        marks += marks.empty() ? "?" : ", ?";
        args.emplace_back(std::string(v));
    }
    return marks;
}

bool Known(std::string_view type, std::string_view channel) {
    const auto& types = model::TradeAction::kValues;
    const auto& channels = model::PayChannel::kValues;
    return std::find(types.begin(), types.end(), type) != types.end() &&
           (channel.empty() || std::find(channels.begin(), channels.end(), channel) != channels.end());
}

struct Days {
    std::vector<TradeDailyCash> Rows;  // days with a live trade
    int64_t Live = 0;                  // the window's live trades
};

// Every live trade, one aggregate a day on the time index.
Result<Days> readDays(platform::sql::DB& db, TimePoint start, TimePoint end) {
    auto rows = TL_TRY(QueryPerLocalDay(db,
                                        "SELECT ? AS `day`, COALESCE(SUM(`cash_delta`), 0) AS `cash_delta`, "
                                        "COUNT(*) AS `cnt` FROM `trades` WHERE " +
                                            std::string(kLiveTrade) + " AND `created_at` >= ? AND `created_at` < ?",
                                        start, end));
    struct DayRow : TradeDailyCash {
        int64_t Cnt = 0;
    };
    Days out;
    for (auto& d : TL_TRY(ReadByAlias<DayRow>(rows, Alias("day", &DayRow::Day), Alias("cash_delta", &DayRow::CashDelta),
                                              Alias("cnt", &DayRow::Cnt)))) {
        out.Live += d.Cnt;
        if (d.Cnt != 0) out.Rows.push_back(std::move(static_cast<TradeDailyCash&>(d)));
    }
    return out;
}

Result<std::vector<TypeChannelRow>> readTypeChannels(platform::sql::DB& db, TimePoint start, TimePoint end) {
    Args args;
    const std::string types = AppendIn(model::TradeAction::kValues, args);
    std::string channels = AppendIn(model::PayChannel::kValues, args);
    channels += ", ?";
    args.emplace_back(std::string());  // stored before channels were recorded: cash
    args.emplace_back(start);
    args.emplace_back(end);
    auto rows = TL_TRY(db.Query(
        "SELECT `type` AS `type`, `pay_channel` AS `pay_channel`, COUNT(*) AS `cnt`, COALESCE(SUM(`cash_delta`), 0) "
        "AS `cash`, COALESCE(SUM(CASE WHEN `cash_delta` <> 0 THEN 1 ELSE 0 END), 0) AS `cash_cnt`, "
        "COALESCE(SUM(CASE WHEN `card_delta` = 0 THEN 1 ELSE 0 END), 0) AS `plain_cnt`, "
        "COALESCE(SUM(CASE WHEN `card_delta` = 0 THEN `cash_delta` ELSE 0 END), 0) AS `plain_cash` FROM `trades` "
        "WHERE " +
            std::string(kLiveTrade) + " AND `type` IN (" + types + ") AND `pay_channel` IN (" + channels +
            ") AND `created_at` >= ? AND `created_at` < ? GROUP BY `type`, `pay_channel`",
        args));
    using G = TypeChannelRow;
    return ReadByAlias<G>(rows, Alias("type", &G::Type), Alias("pay_channel", &G::PayChannel), Alias("cnt", &G::Cnt),
                          Alias("cash", &G::Cash), Alias("cash_cnt", &G::CashCnt),
                          Alias("plain_cnt", &G::PlainCnt), Alias("plain_cash", &G::PlainCash));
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
    // The three reads run side by side, each on a connection of the pool of
    // its own (readers of the write-ahead log do not wait for each other):
    // the summary waits for the longest rather than for their sum. A failure
    // is still the first in this order: days, groups, bills.
    auto dayRead = std::async(std::launch::async, [db = db_, start, end] { return readDays(*db, start, end); });
    auto billRead = std::async(std::launch::async, [db = db_, start, end] { return readBills(*db, start, end); });
    auto groupRows = readTypeChannels(*db_, start, end);
    auto dayRows = dayRead.get();
    auto billRows = billRead.get();
    const Days days = TL_TRY(std::move(dayRows));
    const auto groups = TL_TRY(std::move(groupRows));
    const Bills bills = TL_TRY(std::move(billRows));

    ShopSummaryFigures out;
    out.DailyCash = days.Rows;
    out.NormalBills = bills.Normal;
    out.RefundBillCount = bills.RefundCount;
    out.RefundSum = bills.RefundSum;
    out.CanceledBillCount = bills.CanceledCount;
    out.CanceledPaidSum = bills.CanceledPaidSum;

    int64_t found = 0;
    bool exact = true;
    for (const auto& g : groups) {
        found += g.Cnt;
        // A collation that folds case would let "CASH" in under "cash".
        exact = exact && Known(g.Type, g.PayChannel);
    }
    if (!exact || found != days.Live) {
        // A type or channel the program does not write (or a trade written
        // between the two reads): the groups as the engine forms them.
        out.CashByAction = TL_TRY(sumCashByAction(start, end, 0));
        out.CashByChannel = TL_TRY(sumCashByActionChannel(start, end, 0));
    } else {
        // Keyed by the texts, the groups come out in byte order, which for
        // these texts is the order of both engines' ORDER BY: small letters
        // and "_", and no two of them first differ where one has "_".
        std::map<std::string, TradeActionSum> byType;
        std::map<std::pair<std::string, std::string>, TradeActionChannelSum> byChannel;
        for (const auto& g : groups) {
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
