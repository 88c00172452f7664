#include "repository/trade/ledger_total.h"

#include <gtest/gtest.h>

#include <future>

#include "model/ledger_total.h"
#include "model/migrate.h"
#include "model/record_store.h"
#include "repository/trade/trade_ledger.h"
#include "repository/trade/trade_repository.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::Trade;
using model::TradeAction;
using platform::sql::TimePoint;
using platform::sql::Tx;

const TimePoint kAt = TimePoint(std::chrono::seconds(1714528800));

Trade Moving(int64_t balance, std::string_view type = TradeAction::kRecharge) {
    Trade t;
    t.Type = TradeAction(std::string(type));
    t.MemberID = 5;
    t.BalanceDelta = balance;
    t.AdminID = 1;
    return t;
}

class LedgerTotalTest : public testing::MigratedDatabaseTest {
protected:
    platform::sql::DB& db() { return *tdb_.db; }

    // `n` trades through the ledger's writer in one transaction, their
    // balance changes alternating in sign, with one cancel among them.
    void Write(int n, int64_t base) {
        auto st = db().WithTx([&](Tx& tx) -> Status {
            for (int i = 0; i < n; ++i) {
                Trade t = i == n / 2 ? Moving(-base, TradeAction::kRechargeCancel) : Moving(i % 2 ? base + i : -i);
                TL_CHECK(createTrade(tx, kAt, t));
            }
            return Ok();
        });
        ASSERT_TRUE(st) << st.error().Text();
    }

    // The plain scan the total stands in for.
    int64_t Scanned() {
        auto row = db().QueryRow("SELECT COALESCE(SUM(`balance_delta`), 0) FROM `trades` WHERE `deleted_at` IS NULL");
        EXPECT_TRUE(row && *row);
        return row && *row ? (*row)->Get<int64_t>(0) : 0;
    }

    int64_t Counted() {
        auto row = db().QueryRow("SELECT COUNT(*) FROM `trades` WHERE `deleted_at` IS NULL");
        EXPECT_TRUE(row && *row);
        return row && *row ? (*row)->Get<int64_t>(0) : 0;
    }

    // The number of trades the unfiltered ledger list reports.
    int64_t Listed() {
        TradeQuery q;
        q.PageSize = 1;
        auto page = NewTradeRepository(tdb_.db)->List(q);
        EXPECT_TRUE(page) << page.error().Text();
        return page ? page->Total : -1;
    }

    int64_t Total() {
        auto total = NewTradeRepository(tdb_.db)->SumBalanceDeltaTotal();
        EXPECT_TRUE(total) << total.error().Text();
        return total ? *total : 0;
    }

    uint64_t Through() {
        auto row = model::FindByID<model::LedgerTotal>(db(), 1);
        EXPECT_TRUE(row && *row);
        return row && *row ? (*row)->ThroughTradeID : 0;
    }

    uint64_t LastTradeID() {
        auto row = db().QueryRow("SELECT MAX(`id`) FROM `trades`");
        return row && *row ? (*row)->Get<uint64_t>(0) : 0;
    }
};

TEST_P(LedgerTotalTest, TheTotalIsTheWholeLedgerAsTheCheckpointMoves) {
    if (!Ready()) return;
    EXPECT_EQ(Total(), 0);
    EXPECT_EQ(Listed(), 0);
    Write(10, 300);
    EXPECT_EQ(Total(), Scanned());
    EXPECT_EQ(Listed(), 10);
    EXPECT_EQ(Through(), 0u) << "a short tail is summed, the checkpoint stays";

    Write(static_cast<int>(kLedgerTailLimit) + 5, 70);
    EXPECT_EQ(Listed(), Counted());
    EXPECT_EQ(Through(), LastTradeID()) << "a long tail moves the checkpoint at a list too";
    EXPECT_EQ(Total(), Scanned());

    // A trade written deleted is never counted, below the checkpoint or after it.
    Trade gone = Moving(999999);
    gone.DeletedAt = kAt;
    ASSERT_TRUE(model::Insert(db(), gone, kAt));
    Write(3, 41);
    EXPECT_EQ(Total(), Scanned());
    EXPECT_EQ(Listed(), Counted());
    Write(static_cast<int>(kLedgerTailLimit), 13);
    EXPECT_EQ(Total(), Scanned());
    EXPECT_EQ(Through(), LastTradeID());
    EXPECT_EQ(Total(), Scanned()) << "read from the checkpoint alone";
    EXPECT_EQ(Listed(), Counted()) << "read from the checkpoint alone";
}

// A file whose checkpoint moved before it kept a number of trades has them
// counted when the program next opens it; until then the list counts them.
TEST_P(LedgerTotalTest, AnUncountedCheckpointIsCountedByTheMigration) {
    if (!Ready()) return;
    Write(static_cast<int>(kLedgerTailLimit) + 5, 70);
    ASSERT_TRUE(advanceLedgerTotal(db()));
    ASSERT_EQ(Through(), LastTradeID());
    ASSERT_TRUE(db().Exec("UPDATE `ledger_totals` SET `trade_count` = NULL WHERE `id` = 1"));
    Write(4, 9);
    const int64_t live = Counted();
    EXPECT_EQ(Listed(), live);

    model::MigrateOptions options;
    options.initialPassword = testing::kTestInitialPassword;
    ASSERT_TRUE(model::AutoMigrate(db(), infra::logger::NewDiscard(), base::SystemClock(), options));
    auto row = model::FindByID<model::LedgerTotal>(db(), 1);
    ASSERT_TRUE(row && *row);
    EXPECT_EQ((*row)->TradeCount, live - 4);
    EXPECT_EQ(Listed(), live);
}

// On MySQL transactions commit in any order of their ids: the checkpoint
// must not pass a trade whose transaction is still open, or that trade
// would never be counted. (On SQLite the open transaction keeps every other
// writer out.)
TEST_P(LedgerTotalTest, TheCheckpointWaitsForATradeStillUncommitted) {
    if (!Ready()) return;
    if (GetParam() == testing::Engine::SQLite) GTEST_SKIP() << "SQLite lets one writer in at a time";
    auto open = db().Begin();
    ASSERT_TRUE(open) << open.error().Text();
    Trade early = Moving(4321);
    ASSERT_TRUE(createTrade(**open, kAt, early));

    // Later trades commit, on another thread, and a read there finds a long
    // tail: it may not move the checkpoint past the open trade.
    auto later = std::async(std::launch::async, [&] {
        Write(static_cast<int>(kLedgerTailLimit) + 5, 70);
        return Total();
    });
    const int64_t before = later.get();
    EXPECT_EQ(before, Scanned());
    EXPECT_LT(Through(), early.ID);

    ASSERT_TRUE((*open)->Commit());
    auto after = std::async(std::launch::async, [&] { return Total(); }).get();
    EXPECT_EQ(after, before + 4321);
    EXPECT_EQ(after, Scanned());
}

// A cancel or refund holds the trade it reverses to the end of its
// transaction. The checkpoint moves over such a trade (it is committed)
// without waiting for the row: every writer of a trade waits for the move,
// and a checkout may hold the member the reversal needs next.
TEST_P(LedgerTotalTest, TheCheckpointMovesPastATradeAnotherTransactionHolds) {
    if (!Ready()) return;
    if (GetParam() == testing::Engine::SQLite) GTEST_SKIP() << "SQLite lets one writer in at a time";
    Write(static_cast<int>(kLedgerTailLimit) + 5, 70);
    const uint64_t newest = LastTradeID();
    auto open = db().Begin();
    ASSERT_TRUE(open) << open.error().Text();
    auto held = (*open)->Query("SELECT `id` FROM `trades` WHERE `id` = ? FOR UPDATE", {newest - 3});
    ASSERT_TRUE(held && held->rows.size() == 1u);

    const int64_t total = std::async(std::launch::async, [&] { return Total(); }).get();
    EXPECT_EQ(Through(), newest) << "the checkpoint waited for the held trade";
    ASSERT_TRUE((*open)->Rollback());
    EXPECT_EQ(total, Scanned());
    EXPECT_EQ(Total(), Scanned()) << "read from the checkpoint alone";
    EXPECT_EQ(Listed(), Counted());
}

TL_INSTANTIATE_FOR_ENGINES(LedgerTotalTest);

}  // namespace
}  // namespace tellam::repository
