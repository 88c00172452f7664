/*
 * Runs the ledger writers against a migrated database on each engine and reads the stored rows
 * back. The first fixture writes sales and checks plain inserts, rollback and the choice of a
 * bill's source trade. The second derives from it, stores one sale with a commission before each
 * test, and then writes cancels and refunds against that sale. Expected amounts are spelled out as
 * literals, so a change in scaling, rounding or row order shows up as a failed comparison.
 */
#include "repository/trade/trade_ledger.h"

#include <gtest/gtest.h>

#include <thread>

#include "model/record_store.h"
#include "model/trade_employee.h"
#include "testing/migrated_database.h"
#include "testing/trade_rows.h"

namespace tellam::repository {
namespace {

using model::Trade;
using model::TradeAction;
using model::TradeCommission;
using model::TradeEmployee;
using platform::sql::TimePoint;
using platform::sql::Tx;
using std::chrono::seconds;
using testing::Engine;

// 2024-05-01 10:00:00 +08:00 and an hour later.
const TimePoint kSale = TimePoint(seconds(1714528800));
// Sales are stamped with the earlier time and reversals with the later one, so a row's stamps tell
// which of the two calls wrote it.
const TimePoint kLater = kSale + std::chrono::hours(1);

// Signs are the ledger's: what the member pays from the balance is negative and cash taken in is
// positive, so (-7000, 3000) is a sale of 100.00. The pay channel stays empty on purpose, which
// one test relies on.
Trade Consume(uint64_t bill, int64_t balance, int64_t cash, int64_t gift = 0) {
    Trade t;
    t.Type = TradeAction(TradeAction::kConsume);
    t.MemberID = 5;
    t.BalanceDelta = balance;
    t.CashDelta = cash;
    t.GiftDelta = gift;
    t.BillID = bill;
    t.AdminID = 2;
    return t;
}

// The amount is stored as given and not worked out from the rate of 1000 bp, so a test may pass a
// pair that does not match it, such as 10000 and 150.
TradeCommission Commission(int64_t performance, int64_t amount) {
    TradeCommission c;
    c.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
    c.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    c.PerformanceAmount = performance;
    c.CommissionRateBp = 1000;
    c.CommissionAmount = amount;
    return c;
}

class TradeLedgerTest : public testing::MigratedDatabaseTest {
protected:
    platform::sql::DB& db() { return *tdb_.db; }

    // `trade` written with its attribution and commission in one transaction.
    Trade Write(Trade trade, const std::vector<TradeEmployeeInput>& employees = {},
                const std::optional<TradeCommission>& commission = std::nullopt, TimePoint at = kSale) {
        // `trade` is captured by reference: createTrade puts the new id into it, the next two
        // calls use that id, and the caller gets it back in the returned copy. The commission is
        // set by operator 1.
        auto st = db().WithTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, at, trade));
            TL_CHECK(insertTradeEmployees(tx, at, trade.ID, employees));
            return insertTradeCommission(tx, at, trade.ID, 1, commission);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return trade;
    }

    Status InTx(const std::function<Status(Tx&)>& fn) { return db().WithTx(fn); }

    std::vector<TradeEmployee> EmployeesOf(uint64_t trade) { return testing::TradeEmployeesOf(db(), trade); }
    std::optional<TradeCommission> CommissionOf(uint64_t trade) { return testing::TradeCommissionOf(db(), trade); }

    // (employee id, share, commission) of each row in written order.
    using Part = testing::TradePart;
    std::vector<Part> Parts(uint64_t trade) { return testing::TradePartsOf(db(), trade); }
};

TEST_P(TradeLedgerTest, ANewTradeIsWrittenWithItsAttributionAndCommission) {
    const TradeCommission planned = Commission(10000, 1000);
    // Employee 9 is listed before 4 so that rows sorted by employee id would fail the order checks
    // below.
    Trade t = Write(Consume(11, -7000, 3000),
                    {{9, "小王", 4000, 400}, {4, "阿芳", 6000, 600}}, planned);
    ASSERT_NE(t.ID, 0u);

    // The outer value() unwraps the database result, the inner one the optional row.
    auto stored = model::FindByID<Trade>(db(), t.ID).value().value();
    EXPECT_EQ(stored.CreatedAt, kSale);
    EXPECT_EQ(stored.UpdatedAt, kSale);
    EXPECT_EQ(stored.Type, TradeAction::kConsume);
    EXPECT_EQ(stored.BalanceDelta, -7000);
    EXPECT_EQ(stored.CashDelta, 3000);
    EXPECT_EQ(stored.PayChannel, "cash") << "an empty channel is stored as cash";
    EXPECT_EQ(stored.BillID, std::optional<uint64_t>(11));
    EXPECT_FALSE(stored.RechargeID);
    EXPECT_FALSE(stored.TimesCardID);

    auto rows = EmployeesOf(t.ID);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].EmployeeID, 9u) << "rows keep the order of the list";
    EXPECT_EQ(rows[0].EmployeeName, "小王");
    EXPECT_EQ(rows[1].EmployeeID, 4u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.CreatedAt, kSale);
        EXPECT_EQ(r.UpdatedAt, kSale);
    }
    EXPECT_EQ(Parts(t.ID), (std::vector<Part>{{9, 4000, 400}, {4, 6000, 600}}));

    auto c = CommissionOf(t.ID).value();
    EXPECT_EQ(c.CommissionMode, "ratio");
    EXPECT_EQ(c.PerformanceMode, "actual");
    EXPECT_EQ(c.PerformanceAmount, 10000);
    EXPECT_EQ(c.CommissionRateBp, 1000);
    EXPECT_EQ(c.CommissionAmount, 1000);
    EXPECT_EQ(c.SetAt, kSale);
    EXPECT_EQ(c.SetByID, 1u);
    // insertTradeCommission fills in the id, trade and times on its own copy, so the record passed
    // in must still show zeros.
    EXPECT_EQ(planned.ID, 0u) << "the caller's record is left as it was";
    EXPECT_EQ(planned.TradeID, 0u);

    Trade bare = Write(Consume(12, 0, 500));
    EXPECT_TRUE(EmployeesOf(bare.ID).empty()) << "no attribution: only the trade row";
    EXPECT_FALSE(CommissionOf(bare.ID));
}

TEST_P(TradeLedgerTest, AFailureRollsTheCallersTransactionBackWhole) {
    // Returned after both inserts have succeeded, so only a rollback of the whole transaction can
    // remove their rows. The same error must come back to the caller unchanged.
    const Error later = Error::New("账单写入失败");
    Trade t = Consume(13, 0, 500);
    auto st = InTx([&](Tx& tx) -> Status {
        TL_CHECK(createTrade(tx, kSale, t));
        TL_CHECK(insertTradeEmployees(tx, kSale, t.ID, {{1, "甲", 10000, 0}}));
        return Fail(later);
    });
    EXPECT_TRUE(st.error().Is(later));

    // An employee named twice breaks the unique index: the database's error,
    // and not one row of the batch.
    Trade u = Consume(14, 0, 500);
    st = InTx([&](Tx& tx) -> Status {
        TL_CHECK(createTrade(tx, kSale, u));
        // Employee 1 stands first and third, so two valid rows come before the one that collides.
        // None of the three may remain.
        return insertTradeEmployees(tx, kSale, u.ID, {{1, "甲", 5000, 0}, {2, "乙", 0, 0}, {1, "甲", 5000, 0}});
    });
    EXPECT_FALSE(st);
    // The counts cover both failed transactions, and no other trade is written in this test, so
    // anything above zero is a leftover.
    EXPECT_EQ(model::Count<Trade>(db()).value(), 0);
    EXPECT_EQ(model::Count<TradeEmployee>(db()).value(), 0);
}

// Bill 20 gets three trades in id order: a refund, a card use and a consume. The refund has the
// lowest id but the wrong type, and the consume has a fitting type but a higher id, so the card
// use must be chosen. Bill 21 checks that the bill id is respected, and bill 22 has no trade.
TEST_P(TradeLedgerTest, TheSourceOfABillIsItsFirstConsumeOrCardUse) {
    Trade other = Write(Consume(21, 0, 100));
    Trade refund = Consume(20, 0, -50);
    refund.Type = TradeAction(TradeAction::kRefund);
    Write(refund);
    Trade card = Consume(20, 0, 0);
    card.Type = TradeAction(TradeAction::kTimesCardConsume);
    card.CardDelta = 800;
    card = Write(card);
    Write(Consume(20, 0, 300));

    ASSERT_TRUE(InTx([&](Tx& tx) -> Status {
        auto found = TL_TRY(findBillSourceTrade(tx, 20));
        // Falling back to 0 keeps a missing trade from being dereferenced; it then fails as a
        // plain mismatch. The checks are EXPECT because gtest's ASSERT macros return void, which
        // does not fit a lambda returning Status.
        EXPECT_EQ(found ? found->ID : 0, card.ID);
        auto none = TL_TRY(findBillSourceTrade(tx, 22));
        EXPECT_FALSE(none);
        auto first = TL_TRY(findBillSourceTrade(tx, 21));
        EXPECT_EQ(first ? first->ID : 0, other.ID);
        return Ok();
    }));
}

// A bill of 100.00 (70.00 from the balance, 30.00 in cash) whose commission of
// 10.00 is shared 60/40; the attribution was written in the order the till
// chose, not by employee id.
class TradeReversalTest : public TradeLedgerTest {
protected:
    void SetUp() override {
        TradeLedgerTest::SetUp();
        // The base set-up may end without a usable database, and then there is nothing to write
        // the sale to.
        if (!Ready()) return;
        source_ = Write(Consume(30, -7000, 3000), {{9, "小王", 4000, 400}, {4, "阿芳", 6000, 600}},
                        Commission(10000, 1000));
    }

    // Amounts carry the opposite signs of the sale: (7000, -3000) gives back all of (-7000, 3000).
    // `bill` here only fills the trade's own column; the source is looked up by the bill passed to
    // Reverse, so tests on another bill name it in both calls.
    Trade Reversal(std::string_view type, int64_t balance, int64_t cash, uint64_t bill = 30) {
        Trade t;
        t.Type = TradeAction(type);
        t.MemberID = 5;
        t.BalanceDelta = balance;
        t.CashDelta = cash;
        t.BillID = bill;
        t.AdminID = 3;
        return t;
    }

    // Writes `reversal` and copies the bill's attribution onto it, as a cancel or refund does.
    Trade Reverse(Trade reversal, uint64_t bill = 30) {
        // The trade is created first because the copied rows are stored under its id. Operator 3
        // differs from the sale's operator 1, so the tests can tell who set which commission.
        auto st = InTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, kLater, reversal));
            return copyTradeEmployeesFromBill(tx, kLater, reversal, bill, 3);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return reversal;
    }

    Trade source_;
};

// The whole sale is given back, so the ratio is 10000 bp and the total is -1000. Shares of 6000
// and 4000 bp turn that into -600 and -400, listed as employee 4 then 9 although the sale stored 9
// first.
TEST_P(TradeReversalTest, ACancelReversesTheWholeCommissionInEmployeeOrder) {
    Trade cancel = Reverse(Reversal("consume_cancel", 7000, -3000));

    auto rows = EmployeesOf(cancel.ID);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{4, 6000, -600}, {9, 4000, -400}}));
    EXPECT_EQ(rows[0].EmployeeName, "阿芳");
    EXPECT_EQ(rows[0].CreatedAt, kLater);
    EXPECT_EQ(rows[0].UpdatedAt, kLater);

    auto c = CommissionOf(cancel.ID).value();
    EXPECT_EQ(c.CommissionAmount, -1000);
    EXPECT_EQ(c.PerformanceAmount, -10000);
    EXPECT_EQ(c.CommissionMode, "ratio");
    EXPECT_EQ(c.PerformanceMode, "actual");
    EXPECT_EQ(c.CommissionRateBp, 1000);
    EXPECT_EQ(c.SetAt, kLater);
    EXPECT_EQ(c.SetByID, 3u);

    // Reversing may only read the source, so its rows keep their order, signs and amounts.
    EXPECT_EQ(Parts(source_.ID), (std::vector<Part>{{9, 4000, 400}, {4, 6000, 600}})) << "the source stays";
    EXPECT_EQ(CommissionOf(source_.ID)->CommissionAmount, 1000);
}

// In the second case 333 of 10000 is 333 bp. The commission 1000 scales to 33.3, kept as 33 and
// negated to -33; the shares would be 19.8 and 13.2, and the parts -20 and -13 still add up to the
// total. The performance 10000 scales to 333. In the third case 20000 exceeds the sale, so the
// ratio stops at 10000 bp.
TEST_P(TradeReversalTest, ARefundScalesByItsShareOfTheSourceBeforeNegating) {
    struct Case {
        int64_t balance, cash;
        std::vector<Part> parts;
        int64_t commission, performance;
    };
    const Case cases[] = {
        {3500, -1500, {{4, 6000, -300}, {9, 4000, -200}}, -500, -5000},  // half of 100.00
        {0, -333, {{4, 6000, -20}, {9, 4000, -13}}, -33, -333},         // 333 bp of 10.00: 33, the odd fen to 60 %
        {20000, 0, {{4, 6000, -600}, {9, 4000, -400}}, -1000, -10000},  // more than was paid: all of it
    };
    // Each pass adds another refund to the same sale. Every one is worked out from the source
    // alone, so the refunds before it do not change the figures expected.
    for (const auto& c : cases) {
        Trade refund = Reverse(Reversal("refund", c.balance, c.cash));
        EXPECT_EQ(Parts(refund.ID), c.parts) << c.cash;
        auto got = CommissionOf(refund.ID).value();
        EXPECT_EQ(got.CommissionAmount, c.commission) << c.cash;
        EXPECT_EQ(got.PerformanceAmount, c.performance) << c.cash;
    }
}

TEST_P(TradeReversalTest, ASourceWithoutCommissionGivesZeroRowsAndNoCommission) {
    // Without a commission nothing is split, and the copies keep an amount of 0. Employee 2 has a
    // share of 0 and must still be copied, now ahead of employee 8.
    Write(Consume(31, 0, 2000), {{8, "丙", 10000, 0}, {2, "丁", 0, 0}});
    Trade cancel = Reverse(Reversal("consume_cancel", 0, -2000, 31), 31);
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{2, 0, 0}, {8, 10000, 0}}));
    EXPECT_FALSE(CommissionOf(cancel.ID));
}

// The sale on bill 30 exists, so this also shows that a lookup for bill 32 or recharge 7 does not
// pick up an unrelated trade. A missing source counts as success: the reversal's own trade row is
// committed, just without attribution or commission.
TEST_P(TradeReversalTest, AMissingSourceGivesTheReversalNothing) {
    Trade cancel = Reverse(Reversal("consume_cancel", 0, -100, 32), 32);
    EXPECT_TRUE(EmployeesOf(cancel.ID).empty());
    EXPECT_FALSE(CommissionOf(cancel.ID));

    Trade rechargeCancel;
    rechargeCancel.Type = TradeAction(TradeAction::kRechargeCancel);
    rechargeCancel.RechargeID = 7;
    ASSERT_TRUE(InTx([&](Tx& tx) -> Status {
        TL_CHECK(createTrade(tx, kLater, rechargeCancel));
        return copyTradeEmployeesFromRecharge(tx, kLater, rechargeCancel, 7, 3);
    }));
    EXPECT_TRUE(EmployeesOf(rechargeCancel.ID).empty());
    EXPECT_FALSE(CommissionOf(rechargeCancel.ID));
}

// The cancel gives back the full recharge, so the stored 150 is negated whole and the only
// employee takes all of it. A commission worked out again from the 1000 bp rate would be 1000, so
// the result shows that the stored amount is what gets scaled.
TEST_P(TradeReversalTest, ARechargeCancelCopiesFromTheRechargesFirstRechargeTrade) {
    Trade recharge;
    recharge.Type = TradeAction(TradeAction::kRecharge);
    recharge.RechargeID = 8;
    recharge.BalanceDelta = 12000;
    recharge.CashDelta = 10000;
    recharge = Write(recharge, {{6, "戊", 10000, 150}}, Commission(10000, 150));
    Trade cancel;
    cancel.Type = TradeAction(TradeAction::kRechargeCancel);
    cancel.RechargeID = 8;
    cancel.BalanceDelta = -12000;
    cancel.CashDelta = -10000;
    ASSERT_TRUE(InTx([&](Tx& tx) -> Status {
        TL_CHECK(createTrade(tx, kLater, cancel));
        return copyTradeEmployeesFromRecharge(tx, kLater, cancel, 8, 3);
    }));
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{6, 10000, -150}}));
    EXPECT_EQ(CommissionOf(cancel.ID)->CommissionAmount, -150);
}

TEST_P(TradeReversalTest, AReappliedReversalReplacesWhatTheReversalHad) {
    Trade cancel = Reverse(Reversal("consume_cancel", 7000, -3000));
    // The source's commission is edited afterwards; the reversal is derived again.
    ASSERT_TRUE(db().Exec("UPDATE `trade_commissions` SET `commission_amount` = 500 WHERE `trade_id` = ?",
                          {source_.ID}));
    // With employee 9 gone, employee 4 is the only one left and takes the whole -500, not 60 % of
    // it. The reversal's earlier row for employee 9 has to disappear as well.
    ASSERT_TRUE(db().Exec("DELETE FROM `trade_employees` WHERE `trade_id` = ? AND `employee_id` = 9", {source_.ID}));
    // `source_` is still accurate after the edits: they touched the commission and attribution
    // tables, while the ratio needs only the trade's amounts.
    ASSERT_TRUE(InTx([&](Tx& tx) { return applyReversalCommissionTx(tx, kLater, source_, cancel, 4); }));
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{4, 6000, -500}}));
    auto c = CommissionOf(cancel.ID).value();
    EXPECT_EQ(c.CommissionAmount, -500);
    EXPECT_EQ(c.SetByID, 4u);

    // Now the source has attribution but no commission, so the reversal's row falls back to 0 and
    // its commission is deleted without a new one being written.
    ASSERT_TRUE(db().Exec("DELETE FROM `trade_commissions` WHERE `trade_id` = ?", {source_.ID}));
    ASSERT_TRUE(InTx([&](Tx& tx) { return applyReversalCommissionTx(tx, kLater, source_, cancel, 4); }));
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{4, 6000, 0}}));
    EXPECT_FALSE(CommissionOf(cancel.ID)) << "a commission the source no longer has goes from the reversal too";
}

// On MySQL the reversal reads the source's commission as it stands when the
// source row is locked, even inside a transaction that read before the
// commission changed, and keeps the source row locked until it ends.
TEST_P(TradeReversalTest, OnMySQLTheReversalReadsTheCurrentCommissionAndHoldsTheSource) {
    if (GetParam() != Engine::MySQL) GTEST_SKIP() << "SQLite's immediate transaction keeps every other writer out";
    Trade cancel = Reversal("consume_cancel", 7000, -3000);
    auto st = InTx([&](Tx& tx) -> Status {
        // The transaction's snapshot is taken here, before the edit below.
        TL_CHECK(model::Select<TradeCommission>(tx, "`trade_id` = ?", {source_.ID}));
        std::thread edit([&] {
            ASSERT_TRUE(db().Exec("UPDATE `trade_commissions` SET `commission_amount` = 2000 WHERE `trade_id` = ?",
                                  {source_.ID}));
        });
        // Waiting here makes sure the edit is done before the reversal is derived. A read from the
        // older snapshot would still find 1000 and give -1000 instead of -2000.
        edit.join();
        TL_CHECK(createTrade(tx, kLater, cancel));
        TL_CHECK(copyTradeEmployeesFromBill(tx, kLater, cancel, 30, 3));

        std::thread other([&] {
            // NOWAIT makes the query fail at once. A waiting one would block on a lock held by
            // this transaction, which itself waits in join() for the thread, until the lock wait
            // timed out.
            auto locked = db().Query("SELECT `id` FROM `trades` WHERE `id` = ? FOR UPDATE NOWAIT", {source_.ID});
            EXPECT_FALSE(locked) << "the source trade is locked until the reversal's transaction ends";
        });
        other.join();
        return Ok();
    });
    ASSERT_TRUE(st) << st.error().Text();
    // The edited 2000 is reversed in full and split 60/40 into -1200 and -800.
    EXPECT_EQ(CommissionOf(cancel.ID)->CommissionAmount, -2000);
    EXPECT_EQ(Parts(cancel.ID), (std::vector<Part>{{4, 6000, -1200}, {9, 4000, -800}}));
}

// gtest runs a TEST_P suite only for parameters instantiated under that suite's own name. Deriving
// from TradeLedgerTest shares its helpers, not its instantiation, so each fixture needs its own
// line.
TL_INSTANTIATE_FOR_ENGINES(TradeLedgerTest);
TL_INSTANTIATE_FOR_ENGINES(TradeReversalTest);

}  // namespace
}  // namespace tellam::repository
