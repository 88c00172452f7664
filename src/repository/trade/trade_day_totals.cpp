#include "repository/trade/trade_day_totals.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/sql/errors.h"
#include "repository/alias_rows.h"
#include "repository/local_days.h"

namespace tellam::repository {

using model::TimePoint;
using platform::sql::Args;
using platform::sql::Dialect;
using platform::sql::Executor;

namespace {

// Parts of one compound statement: well below the engines' limits (SQLite's
// default is 500), however many days.
constexpr size_t kPartsPerStatement = 100;
// Rows of one insert: ten values each, well below SQLite's limit on the
// values of one statement.
constexpr size_t kRowsPerInsert = 50;
// A part that seeks the trades after the checkpoint by id reads all of them
// for its day's stretch; above this many rows read so, the parts seek the
// days on the time index instead.
constexpr int64_t kSeekByIdUpTo = 50000;

// How a part finds its trades. Either way the engine compares the times with
// the day's bounds, so both count alike.
enum class Seek {
    ById,    // the trades after the checkpoint, few: by their key
    ByTime,  // the day's trades on the time index
};

// One local day's stretch [From, To) of trades with ids in (After, Through]
// (no bound where 0), grouped by type and stored channel.
struct Part {
    size_t Day = 0;  // the caller's index of the day
    TimePoint From, To;
    uint64_t After = 0, Through = 0;
    Seek How = Seek::ByTime;
};

struct PartRow : TradeGroupFigures {
    int64_t Day = 0;
};

int64_t Seconds(TimePoint t) {
    return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

// A part's groups, up to its conditions.
constexpr std::string_view kPartSelect =
    "SELECT ? AS `day`, `type` AS `type`, `pay_channel` AS `pay_channel`, COUNT(*) AS `cnt`, "
    "COALESCE(SUM(`cash_delta`), 0) AS `cash`, COALESCE(SUM(CASE WHEN `cash_delta` <> 0 THEN 1 ELSE 0 END), "
    "0) "
    "AS `cash_cnt`, COALESCE(SUM(CASE WHEN `card_delta` = 0 THEN 1 ELSE 0 END), 0) AS `plain_cnt`, "
    "COALESCE(SUM(CASE WHEN `card_delta` = 0 THEN `cash_delta` ELSE 0 END), 0) AS `plain_cash` FROM `trades`";

// The groups of every part, added into `out` by day.
Status SumParts(Executor& db, const std::vector<Part>& parts,
                std::vector<std::vector<TradeGroupFigures>>& out) {
    const std::string byId = db.dialect() == Dialect::MySQL ? " FORCE INDEX (PRIMARY)" : " NOT INDEXED";
    for (size_t first = 0; first < parts.size(); first += kPartsPerStatement) {
        const size_t last = std::min(parts.size(), first + kPartsPerStatement);
        std::string sql;
        Args args;
        for (size_t i = first; i < last; ++i) {
            const Part& p = parts[i];
            if (!sql.empty()) sql += " UNION ALL ";
            sql += kPartSelect;
            if (p.How == Seek::ById) sql += byId;
            sql += " WHERE `deleted_at` IS NULL";
            args.emplace_back(static_cast<int64_t>(p.Day));
            // On the time index the ids only sift what it finds ("+" keeps
            // SQLite from seeking by them instead).
            const std::string id = p.How == Seek::ById ? "`id`" : "+`id`";
            if (p.After != 0) {
                sql += " AND " + id + " > ?";
                args.emplace_back(p.After);
            }
            if (p.Through != 0) {
                sql += " AND " + id + " <= ?";
                args.emplace_back(p.Through);
            }
            sql += " AND `created_at` >= ? AND `created_at` < ? GROUP BY `type`, `pay_channel`";
            args.emplace_back(p.From);
            args.emplace_back(p.To);
        }
        using R = PartRow;
        auto rows =
            TL_TRY(ReadByAlias<R>(TL_TRY(db.Query(sql, args)), Alias("day", &R::Day), Alias("type", &R::Type),
                                  Alias("pay_channel", &R::PayChannel), Alias("cnt", &R::Cnt),
                                  Alias("cash", &R::Cash), Alias("cash_cnt", &R::CashCnt),
                                  Alias("plain_cnt", &R::PlainCnt), Alias("plain_cash", &R::PlainCash)));
        for (auto& r : rows) {
            if (r.Day < 0 || static_cast<size_t>(r.Day) >= out.size())
                return Fail("按日流水汇总的日期序号越界");
            if (r.Cnt != 0)
                out[static_cast<size_t>(r.Day)].push_back(std::move(static_cast<TradeGroupFigures&>(r)));
        }
    }
    return Ok();
}

// The trades after a checkpoint: how many are live (and have a time a day
// can hold), the newest id, and the span of their times. A few are found by
// their key alone, as the ledger total's tail is (their span then counts the
// deleted ones too, which only widens it); many, on a time index, whose
// entries are a small part of the rows they stand for.
struct DayTail {
    int64_t Live = 0;
    uint64_t LastID = 0;
    std::optional<TimePoint> First, Last;
};

// `through` bounds them when not 0.
Result<DayTail> ReadTail(Executor& db, uint64_t after, uint64_t through = 0, Seek how = Seek::ById) {
    Args args{after};
    std::string sql =
        "SELECT COUNT(CASE WHEN t.`deleted_at` IS NULL AND t.`created_at` IS NOT NULL THEN 1 END) AS `live`, "
        "COALESCE(MAX(t.`id`), 0) AS `last_id`, MIN(t.`created_at`) AS `first_at`, MAX(t.`created_at`) AS "
        "`last_at` FROM `trades` AS t WHERE ";
    sql += how == Seek::ById ? "t.`id` > ?"
                             : "t.`deleted_at` IS NULL AND t.`created_at` IS NOT NULL AND +t.`id` > ?";
    if (through != 0) {
        sql += how == Seek::ById ? " AND t.`id` <= ?" : " AND +t.`id` <= ?";
        args.emplace_back(through);
    }
    auto tail = TL_TRY(ReadFirstByAlias<DayTail>(
        TL_TRY(db.Query(sql, args)), Alias("live", &DayTail::Live), Alias("last_id", &DayTail::LastID),
        Alias("first_at", &DayTail::First), Alias("last_at", &DayTail::Last)));
    return tail.value_or(DayTail{});
}

// The local days that can hold a trade of the tail as the engine compares
// times: the days of its first and last times and one more on each side,
// for a stored time whose offset is not the day's own (its text orders by
// its wall time, at most a day from the instant it names).
Result<std::pair<TimePoint, TimePoint>> TailDays(const DayTail& tail) {
    return std::pair{TL_TRY(model::AddCalendarDays(*tail.First, -1)),
                     TL_TRY(model::AddCalendarDays(*tail.Last, 2))};
}

Seek SeekFor(size_t parts, int64_t live) {
    return static_cast<int64_t>(parts) * live <= kSeekByIdUpTo ? Seek::ById : Seek::ByTime;
}

// The checkpoint and the rows that reach into [from, to), summed by day
// and by type and channel in one statement (one snapshot); nullopt without
// the ledger total's row. A row reaches in when it ends after `from`: a day
// is at most a few hours longer than 24 hours, so the rows starting three
// days before `from` are enough to find one cut in another zone.
struct StoredRow : TradeGroupFigures {
    uint64_t Through = 0;
    int64_t Part = 0;  // 1: a day's sums, 2: a group's
    std::optional<int64_t> DayStart;
    int64_t DayEnd = 0;
};

struct Stored {
    uint64_t Through = 0;
    std::vector<StoredRow> Days, Groups;
};

Result<std::optional<Stored>> ReadStored(Executor& db, TimePoint from, TimePoint to) {
    const int64_t lo = Seconds(from), hi = Seconds(to);
    const std::string reach =
        " FROM `ledger_totals` AS c LEFT JOIN `trade_day_totals` AS d ON d.`day_start` >= ? AND "
        "d.`day_start` < ? "
        "AND d.`day_end` > ? WHERE c.`id` = 1 GROUP BY c.`days_through_trade_id`, ";
    using R = StoredRow;
    auto rows = TL_TRY(ReadByAlias<R>(
        TL_TRY(db.Query(
            "SELECT c.`days_through_trade_id` AS `through`, 1 AS `part`, d.`day_start` AS `day_start`, "
            "d.`day_end` AS `day_end`, '' AS `type`, '' AS `pay_channel`, COALESCE(SUM(d.`cnt`), 0) AS "
            "`cnt`, "
            "COALESCE(SUM(d.`cash`), 0) AS `cash`, 0 AS `cash_cnt`, 0 AS `plain_cnt`, 0 AS `plain_cash`" +
                reach +
                "d.`day_start`, d.`day_end` UNION ALL SELECT c.`days_through_trade_id`, 2, NULL, 0, "
                "d.`type`, "
                "d.`pay_channel`, SUM(d.`cnt`), SUM(d.`cash`), SUM(d.`cash_cnt`), SUM(d.`plain_cnt`), "
                "SUM(d.`plain_cash`)" +
                reach + "d.`type`, d.`pay_channel`",
            {lo - 3 * 86400, hi, lo, lo - 3 * 86400, hi, lo})),
        Alias("through", &R::Through), Alias("part", &R::Part), Alias("day_start", &R::DayStart),
        Alias("day_end", &R::DayEnd), Alias("type", &R::Type), Alias("pay_channel", &R::PayChannel),
        Alias("cnt", &R::Cnt), Alias("cash", &R::Cash), Alias("cash_cnt", &R::CashCnt),
        Alias("plain_cnt", &R::PlainCnt), Alias("plain_cash", &R::PlainCash)));
    if (rows.empty()) return std::optional<Stored>();
    Stored out;
    out.Through = rows.front().Through;
    for (auto& r : rows) {
        // Without a row the join leaves one of NULLs in each part.
        if (r.Part == 1 && r.DayStart) out.Days.push_back(std::move(r));
        if (r.Part == 2 && r.Cnt != 0) out.Groups.push_back(std::move(r));
    }
    return std::optional<Stored>(std::move(out));
}

bool Whole(const LocalDay& d) {
    auto next = model::AddCalendarDays(d.From, 1);
    return model::NormalizeDate(d.From) == d.From && next && *next == d.To;
}

// Adds `g` into the row of the same texts in `groups`, byte for byte (the
// engine's collation may call two texts equal that the summary keeps apart).
void AddGroup(std::vector<TradeGroupFigures>& groups, const TradeGroupFigures& g) {
    for (auto& have : groups) {
        if (have.Type == g.Type && have.PayChannel == g.PayChannel) {
            have.Cnt += g.Cnt;
            have.Cash += g.Cash;
            have.CashCnt += g.CashCnt;
            have.PlainCnt += g.PlainCnt;
            have.PlainCash += g.PlainCash;
            return;
        }
    }
    groups.push_back(g);
}

// The rows of the days in `days` added to their ids' rows, or inserted.
Status WriteRows(platform::sql::Tx& tx, const std::vector<LocalDay>& days,
                 const std::vector<std::vector<TradeGroupFigures>>& groups, TimePoint stamp) {
    using Key = std::tuple<int64_t, int64_t, std::string, std::string>;
    std::map<Key, uint64_t> ids;
    struct Have {
        uint64_t ID = 0;
        int64_t DayStart = 0, DayEnd = 0;
        std::string Type, PayChannel;
    };
    for (const auto& h : TL_TRY(ReadByAlias<Have>(
             TL_TRY(tx.Query(
                 "SELECT `id` AS `id`, `day_start` AS `day_start`, `day_end` AS `day_end`, `type` AS "
                 "`type`, `pay_channel` AS `pay_channel` FROM `trade_day_totals` WHERE `day_start` >= "
                 "? AND `day_start` < ?",
                 {Seconds(days.front().From), Seconds(days.back().To)})),
             Alias("id", &Have::ID), Alias("day_start", &Have::DayStart), Alias("day_end", &Have::DayEnd),
             Alias("type", &Have::Type), Alias("pay_channel", &Have::PayChannel)))) {
        ids[{h.DayStart, h.DayEnd, h.Type, h.PayChannel}] = h.ID;
    }
    std::string insert;
    Args values;
    size_t pending = 0;
    auto flush = [&]() -> Status {
        if (pending == 0) return Ok();
        TL_TRY(
            tx.Exec("INSERT INTO `trade_day_totals` (`created_at`, `day_start`, `day_end`, `type`, "
                    "`pay_channel`, `cnt`, `cash`, `cash_cnt`, `plain_cnt`, `plain_cash`) VALUES " +
                        insert,
                    values));
        insert.clear();
        values.clear();
        pending = 0;
        return Ok();
    };
    for (size_t i = 0; i < days.size(); ++i) {
        const int64_t start = Seconds(days[i].From), end = Seconds(days[i].To);
        for (const auto& g : groups[i]) {
            if (auto it = ids.find({start, end, g.Type, g.PayChannel}); it != ids.end()) {
                TL_TRY(tx.Exec(
                    "UPDATE `trade_day_totals` SET `cnt` = `cnt` + ?, `cash` = `cash` + ?, `cash_cnt` = "
                    "`cash_cnt` + ?, `plain_cnt` = `plain_cnt` + ?, `plain_cash` = `plain_cash` + ? "
                    "WHERE `id` = ?",
                    {g.Cnt, g.Cash, g.CashCnt, g.PlainCnt, g.PlainCash, it->second}));
                continue;
            }
            insert += pending == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            values.insert(values.end(), {stamp, start, end, g.Type, g.PayChannel, g.Cnt, g.Cash, g.CashCnt,
                                         g.PlainCnt, g.PlainCash});
            if (++pending == kRowsPerInsert) TL_CHECK(flush());
        }
    }
    return flush();
}

}  // namespace

Status AdvanceTradeDays(platform::sql::DB& db, bool recut) {
    const bool mysql = db.dialect() == Dialect::MySQL;
    Status st = db.WithTx([&](platform::sql::Tx& tx) -> Status {
        // The ledger total's row, taken as its own move takes it (NOWAIT: a
        // writer between its insert and its end holds it, and waiting would
        // hold every new trade behind the move). The reads after it are
        // plain for the reason its move gives: their snapshot is made with
        // the row taken, so it holds every trade up to the newest.
        auto cp = TL_TRY(
            tx.QueryRow(std::string("SELECT `days_through_trade_id` FROM `ledger_totals` WHERE `id` = 1") +
                        (mysql ? " FOR UPDATE NOWAIT" : "")));
        if (!cp) return Ok();
        uint64_t through = cp->Get<uint64_t>(0);
        if (recut) {
            TL_TRY(tx.Exec("DELETE FROM `trade_day_totals`"));
            through = 0;
            TL_TRY(tx.Exec("UPDATE `ledger_totals` SET `days_through_trade_id` = 0 WHERE `id` = 1"));
        }
        auto newest = TL_TRY(tx.QueryRow("SELECT COALESCE(MAX(`id`), 0) FROM `trades`"));
        const uint64_t last = newest ? newest->Get<uint64_t>(0) : 0;
        if (last <= through) return Ok();
        // Ids are handed out one after another: their distance tells how
        // many trades the move takes, well enough to choose how to find them.
        const Seek span = static_cast<int64_t>(last - through) <= kSeekByIdUpTo ? Seek::ById : Seek::ByTime;
        const DayTail tail = TL_TRY(ReadTail(tx, through, last, span));
        if (tail.Live != 0) {
            const auto [from, to] = TL_TRY(TailDays(tail));
            const auto days = TL_TRY(LocalDaysOf(from, to));
            const Seek how = SeekFor(days.size(), tail.Live);
            std::vector<Part> parts;
            for (size_t i = 0; i < days.size(); ++i)
                parts.push_back({i, days[i].From, days[i].To, through, last, how});
            std::vector<std::vector<TradeGroupFigures>> groups(days.size());
            TL_CHECK(SumParts(tx, parts, groups));
            int64_t cut = 0;
            for (const auto& day : groups) {
                for (const auto& g : day) cut += g.Cnt;
            }
            // A trade outside the days (a time the engine orders apart from
            // the instant it names): left after the checkpoint, read afresh.
            if (cut != tail.Live) return Ok();
            TL_CHECK(WriteRows(tx, days, groups, *tail.Last));
        }
        TL_TRY(tx.Exec("UPDATE `ledger_totals` SET `days_through_trade_id` = ? WHERE `id` = 1", {last}));
        return Ok();
    });
    if (!st && mysql && st.error().Is(platform::sql::ErrBusy)) return Ok();
    return st;
}

Result<TradeWindowFigures> SumTradeDays(platform::sql::DB& db, TimePoint start, TimePoint end) {
    const auto days = TL_TRY(LocalDaysOf(start, end));
    std::vector<bool> whole(days.size());
    size_t firstWhole = days.size(), lastWhole = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        whole[i] = Whole(days[i]);
        if (whole[i]) {
            firstWhole = std::min(firstWhole, i);
            lastWhole = i;
        }
    }

    TradeWindowFigures out;
    out.Days.resize(days.size());
    for (size_t i = 0; i < days.size(); ++i) out.Days[i].Day = days[i].Day;
    std::vector<Part> parts;
    // The part-days at the edges (and every day when the rows cannot serve):
    // all their trades, on the time index.
    auto readAfresh = [&](bool wholeToo) {
        for (size_t i = 0; i < days.size(); ++i) {
            if (!whole[i] || wholeToo) parts.push_back({i, days[i].From, days[i].To, 0, 0, Seek::ByTime});
        }
    };
    if (firstWhole == days.size()) {
        readAfresh(true);
    } else {
        std::map<int64_t, size_t> dayAt;  // a whole day's first instant: its index
        for (size_t i = firstWhole; i <= lastWhole; ++i) dayAt[Seconds(days[i].From)] = i;
        for (int attempt = 0;; ++attempt) {
            auto stored = TL_TRY(ReadStored(db, days[firstWhole].From, days[lastWhole].To));
            if (!stored) {  // no ledger total's row: nothing to start from
                readAfresh(true);
                break;
            }
            bool fits = true;
            for (const auto& r : stored->Days) {
                const auto it = dayAt.find(*r.DayStart);
                fits = fits && it != dayAt.end() && Seconds(days[it->second].To) == r.DayEnd;
            }
            if (!fits) {
                // Cut in another time zone: cut again in this one, once.
                if (attempt == 0) {
                    Ignore(AdvanceTradeDays(db, true), "按日流水汇总下次汇总时再重切");
                    continue;
                }
                readAfresh(true);
                break;
            }
            const DayTail tail = TL_TRY(ReadTail(db, stored->Through));
            if (tail.Live >= kDayTailLimit && attempt == 0) {
                Ignore(AdvanceTradeDays(db), "按日流水汇总检查点下次汇总时再前移");
                continue;
            }
            for (const auto& r : stored->Days) {
                auto& day = out.Days[dayAt[*r.DayStart]];
                day.Cash += r.Cash;
                day.Cnt += r.Cnt;
            }
            out.Groups.assign(stored->Groups.begin(), stored->Groups.end());
            if (tail.Live != 0) {
                const auto [from, to] = TL_TRY(TailDays(tail));
                std::vector<size_t> touched;
                for (size_t i = firstWhole; i <= lastWhole; ++i) {
                    if (days[i].To > from && days[i].From < to) touched.push_back(i);
                }
                const Seek how = SeekFor(touched.size(), tail.Live);
                for (size_t i : touched)
                    parts.push_back({i, days[i].From, days[i].To, stored->Through, 0, how});
            }
            readAfresh(false);
            break;
        }
    }
    std::vector<std::vector<TradeGroupFigures>> fresh(days.size());
    TL_CHECK(SumParts(db, parts, fresh));
    for (size_t i = 0; i < days.size(); ++i) {
        for (const auto& g : fresh[i]) {
            out.Days[i].Cash += g.Cash;
            out.Days[i].Cnt += g.Cnt;
            AddGroup(out.Groups, g);
        }
    }
    return out;
}

}  // namespace tellam::repository
