#include "service/report/balance_stats_service.h"

#include <gtest/gtest.h>

#include "model/dates.h"
#include "model/record_store.h"
#include "repository/trade/ledger_total.h"
#include "repository/trade/trade_ledger.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::TimePoint;
using model::Trade;
using model::TradeAction;
using platform::sql::Tx;
using namespace std::chrono_literals;

const TimePoint kToday = model::LocalMidnight(2026, 3, 10);

// The figures of the summary that come from the whole ledger and from every
// member, computed as plain scans: one statement per figure, the buckets
// grouped by their CASE. The summary must give exactly these.
struct Scanned {
    int64_t balance = 0, members = 0, positive = 0, ledger = 0;
    std::vector<repository::MemberBalanceBucket> buckets;
};

int64_t One(platform::sql::Executor& db, const std::string& sql) {
    auto row = db.QueryRow(sql);
    EXPECT_TRUE(row && *row) << sql;
    return row && *row ? (*row)->Get<int64_t>(0) : 0;
}

Scanned Scan(platform::sql::Executor& db) {
    Scanned s;
    s.balance = One(db, "SELECT COALESCE(SUM(`balance`), 0) FROM `members` WHERE `deleted_at` = 0");
    s.members = One(db, "SELECT COUNT(*) FROM `members` WHERE `deleted_at` = 0");
    s.positive = One(db, "SELECT COUNT(*) FROM `members` WHERE `deleted_at` = 0 AND `balance` > 0");
    s.ledger = One(db, "SELECT COALESCE(SUM(`balance_delta`), 0) FROM `trades` WHERE `deleted_at` IS NULL");
    const std::string bucket =
        "CASE WHEN `balance` <= 0 THEN 'zero' WHEN `balance` < 10000 THEN 'under100' WHEN `balance` < 50000 THEN "
        "'100to500' WHEN `balance` < 100000 THEN '500to1000' WHEN `balance` < 500000 THEN '1000to5000' ELSE "
        "'over5000' END";
    auto rows = db.Query("SELECT " + bucket + ", COUNT(*), COALESCE(SUM(`balance`), 0) FROM `members` WHERE "
                         "`deleted_at` = 0 GROUP BY " + bucket);
    EXPECT_TRUE(rows);
    for (const char* name : {"zero", "under100", "100to500", "500to1000", "1000to5000", "over5000"}) {
        repository::MemberBalanceBucket b{model::BalanceBucket(name), 0, 0};
        for (const auto& r : rows->rows) {
            if (r.Get<std::string>(0) == name) b = {model::BalanceBucket(name), r.Get<int64_t>(1), r.Get<int64_t>(2)};
        }
        s.buckets.push_back(b);
    }
    return s;
}

class BalanceSummaryFiguresTest : public testing::MigratedDatabaseTest {
protected:
    platform::sql::DB& db() { return *tdb_.db; }

    BalanceStatsSummaryResponse Summary() {
        BalanceStatsService service(repository::NewTradeRepository(tdb_.db),
                                    repository::NewMemberRepository(tdb_.db, base::SystemClock()));
        auto s = service.Summary({"2026-03-01", "2026-03-10"}, kToday + 12h);
        EXPECT_TRUE(s) << s.error().Text();
        return s ? *s : BalanceStatsSummaryResponse{};
    }

    void ExpectScanned(const std::string& when) {
        const Scanned want = Scan(db());
        const BalanceStatsSummaryResponse got = Summary();
        EXPECT_EQ(got.CurrentTotalBalance, want.balance) << when;
        EXPECT_EQ(got.MemberTotal, want.members) << when;
        EXPECT_EQ(got.BalanceMemberCount, want.positive) << when;
        EXPECT_EQ(got.Reconciled, want.balance == want.ledger) << when;
        EXPECT_EQ(got.BalanceBuckets, want.buckets) << when;
    }

    // `n` trades of `member` spread over the ten days, each moving its
    // balance by `delta` (the member's balance is not touched: the ledger and
    // the balances need not agree for the figures to be compared).
    void Trades(int n, int64_t delta, std::string_view type = TradeAction::kRecharge) {
        auto st = db().WithTx([&](Tx& tx) -> Status {
            for (int i = 0; i < n; ++i) {
                Trade t;
                t.Type = TradeAction(std::string(type));
                t.MemberID = 1;
                t.BalanceDelta = delta + i % 7;
                t.AdminID = 1;
                TL_CHECK(repository::createTrade(tx, kToday - std::chrono::hours(i % 240), t));
            }
            return Ok();
        });
        ASSERT_TRUE(st) << st.error().Text();
    }
};

TEST_P(BalanceSummaryFiguresTest, TheMembersAndLedgerFiguresAreThoseOfThePlainScans) {
    if (!Ready()) return;
    ExpectScanned("an empty shop");

    // Every bucket, on both sides of each bound, a negative balance, and
    // deleted members, whose balances leave the figures.
    int phone = 0;
    for (int64_t balance : {-500, 0, 0, 1, 9999, 10000, 49999, 50000, 99999, 100000, 499999, 500000, 7000000}) {
        testing::InsertMemberWithBalance(db(), "1390000" + std::to_string(1000 + ++phone), balance);
    }
    const uint64_t gone = testing::InsertMemberWithBalance(db(), "13900009998", 60000);
    testing::DeleteMember(db(), gone);
    Trades(20, 3000);
    ExpectScanned("a short ledger");

    // Enough trades to move the ledger's checkpoint, with cancels, then
    // more after it.
    Trades(static_cast<int>(repository::kLedgerTailLimit) + 50, 1200);
    Trades(30, -800, TradeAction::kRechargeCancel);
    ExpectScanned("the checkpoint moved");
    Trades(15, -400, TradeAction::kWithdrawal);
    ExpectScanned("trades after the checkpoint");

    // A ledger that matches the balances reconciles.
    const int64_t gap = Scan(db()).balance - Scan(db()).ledger;
    Trades(1, gap);
    const BalanceStatsSummaryResponse s = Summary();
    EXPECT_TRUE(s.Reconciled);
    ExpectScanned("reconciled");
}

TL_INSTANTIATE_FOR_ENGINES(BalanceSummaryFiguresTest);

}  // namespace
}  // namespace tellam::service
