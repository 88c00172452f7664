/*
 * Fills a database with a made-up shop drawn from one generator with a fixed seed, so equal sizes
 * give the same ids, types and amounts, while the times follow the `now` passed in. ShopSeeded
 * lets a caller skip SeedShop on a file filled earlier. SeedShop migrates the schema, then writes
 * members, employees and trades in one transaction; AttributeTrade adds the employee and
 * commission rows of some trades to the lists of the current chunk. The steps share the generator,
 * so adding, dropping or moving a draw changes the rows that follow.
 */
#pragma once

// The shop the database benchmarks measure on: by default 100,000 members
// and 1,000,000 trades over three years (recharges, checkouts with their
// bills and lines, refunds, withdrawals, card openings and uses, in every
// channel; a third of the sales and refunds attributed to some of 30
// employees, most of those with a commission).

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "base/clock.h"
#include "bench_db.h"
#include "infra/logger/logger.h"
#include "model/bill.h"
#include "model/bill_item.h"
#include "model/employee.h"
#include "model/member.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "model/trade_rules.h"
#include "platform/sql/db.h"

namespace tellam::bench {

// Both counts must be at least 1: SeedShop divides by `trades` and draws member ids modulo
// `members`.
struct ShopSize {
    int members = 100'000;
    int trades = 1'000'000;
};
// Must stay at 3 or more: AttributeTrade draws up to three distinct ids from this range and would
// loop forever on fewer.
inline constexpr int kShopEmployees = 30;
// The folder of a seeded file under "bench-cache": a new name whenever
// SeedShop writes other rows, so that a file seeded by an older build is not
// reused.
inline constexpr const char* kShopSeedKey = "reports-2";
// SeedShop picks from these with a literal 5, so a change in length has to be made there too.
inline constexpr const char* kShopChannels[] = {"cash", "wechat", "alipay", "bank", ""};
inline constexpr const char* kShopPassword = "bench-pass-1";

// Whether `db` holds a shop of `size` trades already.
inline bool ShopSeeded(platform::sql::DB& db, ShopSize size = {}) {
    // Only the number of trades is compared. A query that fails, as on a new file without the
    // table, counts as not seeded.
    auto row = db.QueryRow("SELECT COUNT(*) FROM `trades`");
    return row && *row && (*row)->Get<int64_t>(0) == size.trades;
}

// One to three employees on the trade `t`, with the commission the till or a
// refund would have written: mostly a ratio, some fixed, some "none", and
// some attributed with no commission set; a refund's is negative.
inline void AttributeTrade(const model::Trade& t, std::mt19937& rng,
                           std::vector<model::TradeEmployee>& attributed,
                           std::vector<model::TradeCommission>& commissions) {
    const int n = 1 + static_cast<int>(rng() % 3);
    std::vector<uint64_t> ids;
    // A repeated id is drawn again, so that no employee is on the trade twice.
    while (static_cast<int>(ids.size()) < n) {
        const uint64_t id = 1 + rng() % kShopEmployees;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // Shares are in basis points and must add up to 10000, so the first employee takes what the
    // division leaves: three get 3334, 3333 and 3333.
    std::vector<int64_t> shares(ids.size(), 10000 / n);
    shares[0] += 10000 % n;
    const int64_t actual = model::ActualAmount(t);
    // Out of 100: 0-69 a ratio, 70-84 a fixed sum, 85-89 a commission row with mode none, 90-99 no
    // commission row at all.
    const int kind = static_cast<int>(rng() % 100);
    std::optional<model::TradeCommission> c;
    if (kind < 90) {
        model::TradeCommission tc;
        tc.TradeID = t.ID;
        tc.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
        tc.PerformanceAmount = actual;
        tc.SetAt = tc.CreatedAt = tc.UpdatedAt = t.CreatedAt;
        tc.SetByID = 1;
        if (kind < 70) {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
            // 500 to 1999 basis points, that is 5% to 19.99% of the actual amount.
            tc.CommissionRateBp = 500 + static_cast<int64_t>(rng() % 1500);
            tc.CommissionAmount = model::ScaleByBp(actual, tc.CommissionRateBp);
        } else if (kind < 85) {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kFixed);
            // The fixed sum is drawn positive, 100 to 2099, so a reversal needs its sign turned
            // here.
            tc.CommissionAmount = (t.Type.IsReversal() ? -1 : 1) * (100 + static_cast<int64_t>(rng() % 2000));
        } else {
            tc.CommissionMode = model::CommissionMode(model::CommissionMode::kNone);
        }
        c = tc;
    }
    // False both for mode none and for no commission; the employees are then still recorded, with
    // zero share and zero amount.
    const bool pays = c && c->CommissionMode != model::CommissionMode::kNone;
    // The result is read by the same index as `ids` and `shares`, so the three must keep one
    // order.
    const auto amounts = model::SplitCommission(pays ? c->CommissionAmount : 0, ids, shares);
    for (size_t k = 0; k < ids.size(); ++k) {
        model::TradeEmployee te;
        te.TradeID = t.ID;
        te.EmployeeID = ids[k];
        te.EmployeeName = fmt::format("员工{}", ids[k]);
        te.ShareBp = pays ? shares[k] : 0;
        te.CommissionAmount = pays ? amounts[k] : 0;
        te.CreatedAt = te.UpdatedAt = t.CreatedAt;
        attributed.push_back(std::move(te));
    }
    if (c) commissions.push_back(*c);
}

// The shop's ledger ends now, so that the default 30 days and the dashboard's day
// hold their share of it.
inline Status SeedShop(platform::sql::DB& db, model::TimePoint now, ShopSize size = {}) {
    model::MigrateOptions options;
    options.initialPassword = kShopPassword;
    TL_CHECK(model::AutoMigrate(db, infra::logger::NewDiscard(), base::SystemClock(), options));
    const std::chrono::seconds span = std::chrono::hours(24 * 365 * 3);
    const auto start = now - span;
    const auto step = span / size.trades;
    std::mt19937 rng(11);
    return db.WithTx([&](platform::sql::Tx& tx) -> Status {
        std::vector<model::Member> members;
        for (int i = 1; i <= size.members; ++i) {
            model::Member m;
            m.ID = static_cast<uint64_t>(i);
            m.Nickname = fmt::format("会员{}", i);
            m.NicknamePinyin = fmt::format("huiyuan{}", i);
            m.NicknameInitial = fmt::format("hy{}", i);
            // Eleven digits built from the id: member 12345 gets 13000012345. The numbers are
            // distinct, but the last four digits repeat every 10,000 members.
            m.Phone = fmt::format("13{:09d}", i);
            // Drawn at random, not summed from the member's trades below.
            m.Balance = static_cast<int64_t>(rng() % 800000);
            m.AdminID = 1;
            m.CreatedAt = start + std::chrono::minutes(i * 10);
            members.push_back(std::move(m));
        }
        TL_CHECK(bench::InsertBatched(tx, members, 500));

        // Two of them left (inactive), one was deleted; their trades stay.
        std::vector<model::Employee> employees;
        for (int i = 1; i <= kShopEmployees; ++i) {
            model::Employee e;
            e.ID = static_cast<uint64_t>(i);
            e.Name = fmt::format("员工{}", i);
            // Ids 15 and 30 are the inactive ones; 13 keeps the active status and only gets a
            // deletion time. AttributeTrade can still draw all three.
            e.Status = model::EmployeeStatus(i % 15 == 0 ? model::EmployeeStatus::kInactive
                                                         : model::EmployeeStatus::kActive);
            if (i == 13) e.DeletedAt = now;
            e.CreatedAt = e.UpdatedAt = start;
            employees.push_back(std::move(e));
        }
        TL_CHECK(bench::InsertBatched(tx, employees, 500));

        // Limits how many rows are held in memory: a million trades take 20 passes, all inside the
        // same transaction.
        constexpr int kChunk = 50'000;
        // Counted outside the chunk loop so that bill ids go on from one chunk to the next.
        uint64_t billID = 0;
        for (int first = 0; first < size.trades; first += kChunk) {
            std::vector<model::Bill> bills;
            std::vector<model::BillItem> lines;
            std::vector<model::Trade> trades;
            std::vector<model::TradeEmployee> attributed;
            std::vector<model::TradeCommission> commissions;
            for (int i = first; i < first + kChunk && i < size.trades; ++i) {
                model::Trade t;
                t.ID = static_cast<uint64_t>(i) + 1;
                t.CreatedAt = t.UpdatedAt = start + step * i;
                // About one trade in ten has member 0, a sale without a member; the branches below
                // give those no balance change.
                t.MemberID = rng() % 10 == 0 ? 0 : 1 + rng() % size.members;
                t.PayChannel = model::PayChannel(kShopChannels[rng() % 5]);
                t.AdminID = 1;
                // Recharges and withdrawals need a member. Without one, a draw under 20 falls
                // through to the checkout and 90-92 to the card opening, so checkouts come to
                // about 67% of the trades instead of 65%.
                const int kind = static_cast<int>(rng() % 100);
                const int64_t amount = 500 + static_cast<int64_t>(rng() % 20000);
                if (kind < 20 && t.MemberID != 0) {
                    t.Type = model::TradeAction(model::TradeAction::kRecharge);
                    t.CashDelta = amount;
                    // Whole-number division drops the rest: an amount of 1005 gives a gift of 100
                    // and raises the balance by 1105.
                    t.GiftAmt = amount / 10;
                    t.RechargeAmt = amount;
                    t.BalanceDelta = amount + amount / 10;
                } else if (kind < 85) {
                    model::Bill b;
                    b.ID = ++billID;
                    // Draws 83 and 84 mark the bill refunded, but its trade is still a consume;
                    // the refund trades further down carry no bill id.
                    b.Status = model::BillStatus(kind < 83 ? model::BillStatus::kNormal
                                                           : model::BillStatus::kRefund);
                    b.MemberID = t.MemberID;
                    b.TotalAmount = b.PaidAmount = amount;
                    // A member pays half in cash and the remainder from the balance, so the parts
                    // add up for odd amounts too: 1001 is 500 in cash and 501 from the balance.
                    b.CashPay = t.MemberID == 0 ? amount : amount / 2;
                    b.PayChannel = t.PayChannel;
                    b.AdminID = 1;
                    b.CreatedAt = b.UpdatedAt = t.CreatedAt;
                    model::BillItem line;
                    line.BillID = b.ID;
                    line.ItemName = fmt::format("服务项目{}", rng() % 40);
                    line.UnitPrice = amount;
                    line.CreatedAt = t.CreatedAt;
                    t.Type = model::TradeAction(model::TradeAction::kConsume);
                    t.CashDelta = b.CashPay;
                    t.BalanceDelta = -(amount - b.CashPay);
                    t.BillID = b.ID;
                    bills.push_back(std::move(b));
                    lines.push_back(std::move(line));
                } else if (kind < 90) {
                    t.Type = model::TradeAction(model::TradeAction::kRefund);
                    // A member gets a quarter back in cash and a quarter on the balance; without a
                    // member only the cash quarter is returned.
                    t.CashDelta = -amount / 4;
                    t.BalanceDelta = t.MemberID == 0 ? 0 : amount / 4;
                } else if (kind < 93 && t.MemberID != 0) {
                    t.Type = model::TradeAction(model::TradeAction::kWithdrawal);
                    t.CashDelta = -amount / 2;
                    t.BalanceDelta = -amount / 2;
                } else if (kind < 96) {
                    t.Type = model::TradeAction(model::TradeAction::kTimesCardOpen);
                    t.CashDelta = amount;
                    t.CardDesc = "洗车卡 · 10次";
                } else {
                    t.Type = model::TradeAction(model::TradeAction::kTimesCardConsume);
                    t.CardDelta = -amount / 10;
                    t.CardDesc = "洗车卡 · 10次";
                }
                // (The seed's card uses carry a negative card value, which no
                // sale would be attributed with.)
                const bool sale = model::SupportsCommission(t) && model::ActualAmount(t) > 0;
                // The one-in-three draw is made only for trades that qualify, so changing this
                // condition also shifts the later draws.
                if ((sale || t.Type.IsReversal()) && rng() % 3 == 0) {
                    // Has to run before `t` is moved into the list below, since it reads the
                    // trade's id, type, time and amounts.
                    AttributeTrade(t, rng, attributed, commissions);
                }
                trades.push_back(std::move(t));
            }
            // Bills go in before the lines and trades that carry their ids, and trades before
            // their employees and commissions.
            TL_CHECK(bench::InsertBatched(tx, bills, 500));
            TL_CHECK(bench::InsertBatched(tx, lines, 1000));
            TL_CHECK(bench::InsertBatched(tx, trades, 500));
            TL_CHECK(bench::InsertBatched(tx, attributed, 1000));
            TL_CHECK(bench::InsertBatched(tx, commissions, 500));
        }
        return Ok();
    });
}

}  // namespace tellam::bench
