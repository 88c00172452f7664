/*
 * Checks that a trade's commission and those of its cancels and refunds agree after each kind of
 * change. Some tests write trades straight through the ledger functions, others go through the
 * bill repository as a till would. They then save settings through the repository and compare the
 * stored rows with worked amounts. A random run repeats this over many mixed steps, and the race
 * tests hold a refund on one thread while a save runs beside it. Sales, reversals and edits carry
 * different times, so a row's stamp tells which of them wrote it.
 */
#include "repository/trade/trade_commission_repository.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "model/record_store.h"
#include "model/trade_rules.h"
#include "repository/bill/bill_repository.h"
#include "repository/trade/trade_ledger.h"
#include "testing/gift_rows.h"
#include "testing/migrated_database.h"
#include "testing/trade_rows.h"

namespace tellam::repository {
namespace {

using model::CommissionMode;
using model::CommissionPerformanceMode;
using model::Trade;
using model::TradeAction;
using model::TradeCommission;
using model::TradeEmployee;
using platform::sql::TimePoint;
using platform::sql::Tx;
using std::chrono::seconds;
using testing::Engine;

// 2024-05-01 10:00:00 +08:00, the refunds and cancels an hour later, the
// manager's edits the day after.
const TimePoint kSale = TimePoint(seconds(1714528800));
const TimePoint kReversal = kSale + std::chrono::hours(1);
const TimePoint kEdit = kSale + std::chrono::hours(24);

// Two different operators, so that `SetByID` on a commission shows whether the till or a later
// save wrote it.
constexpr uint64_t kCashier = 3;
constexpr uint64_t kManager = 2;

// Nothing is computed here: the caller passes an amount that fits the mode. For "ratio", 10000 at
// 1500 bp is 10000 * 1500 / 10000 = 1500; for "fixed" the rate is 0 and the amount stands alone.
TradeCommission Commission(std::string_view mode, int64_t performance, int64_t rate, int64_t amount) {
    TradeCommission c;
    c.CommissionMode = CommissionMode(mode);
    c.PerformanceMode = CommissionPerformanceMode(CommissionPerformanceMode::kActual);
    c.PerformanceAmount = performance;
    c.CommissionRateBp = rate;
    c.CommissionAmount = amount;
    return c;
}

// The share is in basis points, so 5000 is one half and 10000 the whole; the amount is that
// employee's part of the commission.
TradeEmployee Row(uint64_t employee, std::string name, int64_t share, int64_t amount) {
    TradeEmployee e;
    e.EmployeeID = employee;
    e.EmployeeName = std::move(name);
    e.ShareBp = share;
    e.CommissionAmount = amount;
    return e;
}

// A trade that pays a bill, or one that reverses part of it.
Trade BillTrade(std::string_view type, uint64_t bill, int64_t balance, int64_t cash) {
    // A sale spends balance and takes in cash, so its balance delta is negative or 0 and its cash
    // delta positive or 0; a reversal carries the opposite signs. The bill id is what ties the two
    // together.
    Trade t;
    t.Type = TradeAction(type);
    t.MemberID = 5;
    t.BalanceDelta = balance;
    t.CashDelta = cash;
    t.BillID = bill;
    t.AdminID = kCashier;
    return t;
}

// (employee id, share, commission) of each row, by employee id.
using Parts = std::vector<testing::TradePart>;
// (performance, total) of a commission.
using Totals = std::pair<int64_t, int64_t>;

// Holds the repository under test and, once a test checks out a bill, a bill repository with a
// clock of its own. The helpers either write trades directly (Sell, Reverse) or go through the
// bill repository (Checkout, Refund), and the readers return rows by employee id, so expected
// lists do not depend on the order of insertion.
class TradeCommissionRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        testing::MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        repo_ = NewTradeCommissionRepository(tdb_.db, clock_);
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // A sale as the till writes it: the trade, its attribution and its commission.
    Trade Sell(Trade trade, const std::vector<TradeEmployeeInput>& employees = {},
               const std::optional<TradeCommission>& commission = std::nullopt) {
        // The trade must be created first, since the rows after it are stored under the id it gets
        // then. The trade was passed by value, so the caller has to use the returned copy to have
        // that id.
        auto st = db().WithTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, kSale, trade));
            TL_CHECK(insertTradeEmployees(tx, kSale, trade.ID, employees));
            return insertTradeCommission(tx, kSale, trade.ID, kCashier, commission);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return trade;
    }

    // A cancel or refund of a bill as its transaction writes it: the trade,
    // then the reversal of the bill's source.
    Trade Reverse(Trade reversal) {
        // The reversal needs its own id before rows can be stored for it, and its bill id to find
        // the sale. It is stamped kReversal, an hour after the sale.
        auto st = db().WithTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, kReversal, reversal));
            return copyTradeEmployeesFromBill(tx, kReversal, reversal, reversal.BillID.value_or(0), kCashier);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return reversal;
    }

    Status Save(const Trade& trade, const std::optional<TradeCommission>& commission,
                const std::vector<TradeEmployee>& rows) {
        return repo_->Save(&trade, commission, rows, kManager);
    }

    std::vector<TradeEmployee> EmployeesOf(uint64_t trade) {
        return testing::TradeEmployeesOf(db(), trade, testing::RowOrder::ByEmployee);
    }
    Parts PartsOf(uint64_t trade) {
        return testing::TradePartsOf(db(), trade, testing::RowOrder::ByEmployee);
    }
    std::optional<TradeCommission> CommissionOf(uint64_t trade) {
        return testing::TradeCommissionOf(db(), trade);
    }
    // A missing commission is recorded as a failure, but (0, 0) is returned, so the comparison
    // goes on instead of reading an empty optional.
    Totals TotalsOf(uint64_t trade) {
        auto c = CommissionOf(trade);
        EXPECT_TRUE(c) << "trade " << trade << " has no commission";
        return c ? Totals(c->PerformanceAmount, c->CommissionAmount) : Totals(0, 0);
    }

    // A walk-in bill of 100.00 in cash through the till's checkout, with a
    // commission of 15 % shared half and half by employees 3 and 7; its
    // consume trade.
    Trade Checkout() {
        // The bill repository and the item are made on the first checkout and shared by later
        // ones, so tests that write their trades directly go without them. The bill takes its time
        // from `tillClock_`, so a test that wants a later reversal moves that clock after the
        // checkout.
        if (!bills_) {
            bills_ = NewBillRepository(tdb_.db, tillClock_);
            item_ = testing::InsertItem(db(), "洗车", 10000, 10000);
        }
        BillCreateTx in;
        in.TotalAmount = in.PaidAmount = in.CashPay = 10000;
        in.PayChannel = model::PayChannel(model::PayChannel::kCash);
        in.AdminID = kCashier;
        model::BillItem line;
        line.ConsumeItemID = item_;
        line.ItemName = "洗车";
        line.UnitPrice = 10000;
        line.Quantity = 1;
        in.Items.push_back(line);
        // The commission is 10000 at 1500 bp, which is 1500, and two shares of 5000 bp make 750
        // each. Employee 7 is given before 3, while the checks read the rows by employee id.
        in.Employees = {{7, "小七", 5000, 750}, {3, "阿三", 5000, 750}};
        in.Commission = Commission("ratio", 10000, 1500, 1500);
        auto bill = bills_->CreateWithBalance(in);
        EXPECT_TRUE(bill) << bill.error().Text();
        if (!bill) return {};
        // The consume trade is looked up by its bill. An empty trade is returned if there is none,
        // next to the recorded failure.
        auto trades = model::Select<Trade>(db(), "`bill_id` = ?", {bill->ID}).value();
        EXPECT_EQ(trades.size(), 1u);
        return trades.empty() ? Trade() : trades.front();
    }

    // The one reversal of the sale's bill.
    Trade ReversalOf(const Trade& sale) {
        auto reversals = ListTradeReversals(db(), sale).value();
        EXPECT_EQ(reversals.size(), 1u) << "bill " << sale.BillID.value_or(0);
        return reversals.empty() ? Trade() : reversals.front();
    }

    Status Refund(const Trade& sale) {
        // An error is handed to the caller, but a false result, which stands for a bill refunded
        // earlier, fails the test here. Checkout must have run before, since it creates `bills_`.
        auto done = bills_->RefundWithBalance({*sale.BillID, 0, 3000, kCashier});
        if (!done) return Fail(done.error());
        EXPECT_TRUE(*done) << "the bill was refunded before";
        return Ok();
    }

    // The repository keeps a reference to this clock. Members are destroyed in reverse order of
    // declaration, so the clock has to stay declared before `repo_` to outlive it.
    base::FakeClock clock_{kEdit};
    std::shared_ptr<TradeCommissionRepository> repo_;
    base::FakeClock tillClock_{kSale};
    std::shared_ptr<BillRepository> bills_;
    uint64_t item_ = 0;
};

// Two bills of 100.00 from the till: one refunded 30.00, the other cancelled,
// both by the after-sale transactions.
class TradeCommissionWorkedExampleTest : public TradeCommissionRepositoryTest {
protected:
    // Both bills are sold at kSale, and the till's clock moves on before the refund and the
    // cancel. Each bill ends with exactly one reversal, as ReversalOf expects, and the types are
    // checked so that the tests do not mix up the two.
    void SetUp() override {
        TradeCommissionRepositoryTest::SetUp();
        if (!Ready()) return;
        refunded_ = Checkout();
        canceled_ = Checkout();
        tillClock_.Set(kReversal);
        ASSERT_TRUE(Refund(refunded_));
        auto canceled = bills_->CancelWithBalance({*canceled_.BillID, "顾客不要了", kCashier});
        ASSERT_TRUE(canceled && canceled->Changed);
        refund_ = ReversalOf(refunded_);
        cancel_ = ReversalOf(canceled_);
        ASSERT_EQ(refund_.Type, TradeAction::kRefund);
        ASSERT_EQ(cancel_.Type, TradeAction::kConsumeCancel);
    }

    Trade refunded_, canceled_, refund_, cancel_;
};

TEST_P(TradeCommissionWorkedExampleTest, ASaveReDerivesTheRefundAndTheCancelAndAClearEmptiesThem) {
    // The refund gives back 3000 of 10000, a ratio of 3000 bp: 1500 becomes 450 and each 750
    // becomes 225, all with the sign turned. The cancel takes back the whole sale, so its figures
    // are those of the sale, negated.
    EXPECT_EQ(PartsOf(refund_.ID), (Parts{{3, 5000, -225}, {7, 5000, -225}}));
    EXPECT_EQ(TotalsOf(refund_.ID), Totals(-3000, -450));
    EXPECT_EQ(PartsOf(cancel_.ID), (Parts{{3, 5000, -750}, {7, 5000, -750}}));
    EXPECT_EQ(TotalsOf(cancel_.ID), Totals(-10000, -1500));

    // The manager sets 15.05 on both sales.
    const std::vector<TradeEmployee> rows = {Row(3, "阿三", 5000, 753), Row(7, "小七", 5000, 752)};
    for (const Trade* t : {&refunded_, &canceled_}) {
        ASSERT_TRUE(Save(*t, Commission("ratio", 10000, 1505, 1505), rows));
        EXPECT_EQ(PartsOf(t->ID), (Parts{{3, 5000, 753}, {7, 5000, 752}}));
    }
    // 3000 bp of 1505 is 451.5, away from zero.
    EXPECT_EQ(PartsOf(refund_.ID), (Parts{{3, 5000, -226}, {7, 5000, -226}}));
    EXPECT_EQ(TotalsOf(refund_.ID), Totals(-3000, -452));
    // A cancel mirrors each part exactly: 753 and 752 stay uneven and still add up to 1505.
    EXPECT_EQ(PartsOf(cancel_.ID), (Parts{{3, 5000, -753}, {7, 5000, -752}}));
    EXPECT_EQ(TotalsOf(cancel_.ID), Totals(-10000, -1505));
    // Mode and rate are copied from the source unscaled; only the performance and the amounts
    // follow the ratio. The time and the operator are those of the save, not of the refund.
    auto derived = CommissionOf(refund_.ID).value();
    EXPECT_EQ(derived.CommissionMode, "ratio");
    EXPECT_EQ(derived.CommissionRateBp, 1505);
    EXPECT_EQ(derived.SetAt, kEdit) << "the reversal is stamped with the save";
    EXPECT_EQ(derived.SetByID, kManager);

    // A clear keeps the attribution at share 0 and drops the commission.
    const std::vector<TradeEmployee> cleared = {Row(3, "阿三", 0, 0), Row(7, "小七", 0, 0)};
    for (const Trade* t : {&refunded_, &canceled_}) ASSERT_TRUE(Save(*t, std::nullopt, cleared));
    // The two reversals had commissions of their own until now, so this also shows that deriving
    // from a source without a commission removes the old row.
    for (const Trade* t : {&refunded_, &canceled_, &refund_, &cancel_}) {
        EXPECT_EQ(PartsOf(t->ID), (Parts{{3, 0, 0}, {7, 0, 0}})) << t->Type.str();
        EXPECT_FALSE(CommissionOf(t->ID)) << t->Type.str();
    }
}

// Saves the same settings twice and tells the two results apart by row ids and times alone, as the
// amounts are equal.
TEST_P(TradeCommissionWorkedExampleTest, EverySaveWritesNewRowsStampedWithOneTime) {
    const std::vector<TradeEmployee> rows = {Row(3, "阿三", 5000, 750), Row(7, "小七", 5000, 750)};
    ASSERT_TRUE(Save(refunded_, Commission("ratio", 10000, 1500, 1500), rows));
    const auto firstRows = EmployeesOf(refunded_.ID);
    const auto firstRefundRows = EmployeesOf(refund_.ID);
    const auto first = CommissionOf(refunded_.ID).value();

    // Without this step both saves would carry the same time, and the checks on the stamps could
    // not tell new rows from old ones.
    clock_.Advance(std::chrono::minutes(5));
    const TimePoint second = clock_.Now();
    ASSERT_TRUE(Save(refunded_, Commission("ratio", 10000, 1500, 1500), rows));
    EXPECT_EQ(PartsOf(refunded_.ID), (Parts{{3, 5000, 750}, {7, 5000, 750}}))
        << "the same settings, the same amounts";
    EXPECT_EQ(PartsOf(refund_.ID), (Parts{{3, 5000, -225}, {7, 5000, -225}}));

    const auto again = CommissionOf(refunded_.ID).value();
    EXPECT_NE(again.ID, first.ID);
    EXPECT_EQ(again.SetAt, second);
    EXPECT_EQ(again.TradeID, refunded_.ID);
    EXPECT_EQ(again.SetByID, kManager);
    EXPECT_EQ(CommissionOf(refund_.ID)->SetAt, second);
    // The old ids of the sale and of its refund go into one set, because both trades keep their
    // attribution in the same table and neither may hold on to a row.
    std::set<uint64_t> oldIDs;
    for (const auto& r : firstRows) oldIDs.insert(r.ID);
    for (const auto& r : firstRefundRows) oldIDs.insert(r.ID);
    for (uint64_t trade : {refunded_.ID, refund_.ID}) {
        for (const auto& r : EmployeesOf(trade)) {
            EXPECT_FALSE(oldIDs.contains(r.ID)) << "row " << r.ID << " was kept instead of written anew";
            EXPECT_EQ(r.CreatedAt, second);
            EXPECT_EQ(r.UpdatedAt, second);
        }
    }
}

// Goes through four ways a save can fail: no trade, a trade type that takes no commission, a trade
// id that has no row, and a write that breaks halfway.
TEST_P(TradeCommissionRepositoryTest, ARefusedOrFailedSaveWritesNothing) {
    const Trade sale = Sell(BillTrade(TradeAction::kConsume, 50, -2000, 0), {{4, "丁", 10000, 100}},
                            Commission("fixed", 2000, 0, 100));
    Trade withdrawal;
    withdrawal.Type = TradeAction(TradeAction::kWithdrawal);
    withdrawal.MemberID = 5;
    withdrawal.BalanceDelta = -500;
    withdrawal = Sell(withdrawal);

    auto none = repo_->Save(nullptr, std::nullopt, {}, kManager);
    EXPECT_TRUE(none.error().Is(ErrSaveNoTrade));
    EXPECT_EQ(none.error().Text(), "缺少原交易");

    auto refused = Save(withdrawal, Commission("fixed", 0, 0, 100), {Row(4, "丁", 10000, 100)});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrTradeCommissionUnsupported));
    EXPECT_EQ(refused.error().Text(), "交易 " + std::to_string(withdrawal.ID) + " 不支持设置提成");
    EXPECT_TRUE(EmployeesOf(withdrawal.ID).empty());
    EXPECT_FALSE(CommissionOf(withdrawal.ID));

    // The copy is a valid sale in all but its id. Save looks the trade up by that id alone, so it
    // ends at the lock, before anything is written.
    Trade gone = sale;
    gone.ID = withdrawal.ID + 100;
    EXPECT_TRUE(Save(gone, std::nullopt, {}).error().Is(platform::sql::ErrRecordNotFound));

    // An employee named twice breaks the unique index after the old rows
    // were deleted: the rollback brings them back.
    auto broken =
        Save(sale, Commission("fixed", 2000, 0, 100), {Row(4, "丁", 5000, 50), Row(4, "丁", 5000, 50)});
    EXPECT_FALSE(broken);
    EXPECT_EQ(PartsOf(sale.ID), (Parts{{4, 10000, 100}}));
    // The save would have stamped kEdit, so kSale shows that this is still the till's own row.
    EXPECT_EQ(CommissionOf(sale.ID)->SetAt, kSale);
}

// One save is followed by a look at every trade it could have reached by mistake: a deleted refund
// of the same bill, and another bill's sale and refund. The sales start without a commission, so
// an untouched row still has the amount 0.
TEST_P(TradeCommissionRepositoryTest, OnlyTheLiveReversalsOfTheTradeAreDerivedAgain) {
    const Trade sale = Sell(BillTrade(TradeAction::kConsume, 60, 0, 1000), {{1, "甲", 10000, 0}});
    const Trade refund = Reverse(BillTrade(TradeAction::kRefund, 60, 0, -500));
    const Trade deleted = Reverse(BillTrade(TradeAction::kRefund, 60, 0, -100));
    // The refund is derived first and deleted afterwards, so it has rows that a later save could
    // wrongly replace.
    ASSERT_TRUE(model::SoftDeleteByID<Trade>(db(), deleted.ID, kReversal));
    const Trade otherSale = Sell(BillTrade(TradeAction::kConsume, 61, 0, 1000), {{1, "甲", 10000, 0}});
    const Trade otherRefund = Reverse(BillTrade(TradeAction::kRefund, 61, 0, -500));

    Trade recharge;
    recharge.Type = TradeAction(TradeAction::kRecharge);
    recharge.RechargeID = 9;
    recharge.CashDelta = 20000;
    recharge.BalanceDelta = 20000;
    recharge = Sell(recharge, {{2, "乙", 10000, 0}});
    Trade rechargeCancel;
    rechargeCancel.Type = TradeAction(TradeAction::kRechargeCancel);
    rechargeCancel.RechargeID = 9;
    rechargeCancel.CashDelta = -20000;
    rechargeCancel.BalanceDelta = -20000;
    // The cancel of a recharge finds its source by the recharge id, 9 on both trades, and has no
    // bill.
    ASSERT_TRUE(db().WithTx([&](Tx& tx) -> Status {
        TL_CHECK(createTrade(tx, kReversal, rechargeCancel));
        return copyTradeEmployeesFromRecharge(tx, kReversal, rechargeCancel, 9, kCashier);
    }));

    // 1000 at 1000 bp is a commission of 100. The refund returns 500 of 1000, a ratio of 5000 bp,
    // so the one employee gets -50.
    ASSERT_TRUE(Save(sale, Commission("ratio", 1000, 1000, 100), {Row(1, "甲", 10000, 100)}));
    EXPECT_EQ(PartsOf(refund.ID), (Parts{{1, 10000, -50}}));
    EXPECT_EQ(PartsOf(deleted.ID), (Parts{{1, 10000, 0}})) << "a deleted refund is left as it was";
    EXPECT_FALSE(CommissionOf(deleted.ID));
    EXPECT_EQ(PartsOf(otherRefund.ID), (Parts{{1, 10000, 0}})) << "another bill's refund is not touched";
    EXPECT_EQ(PartsOf(otherSale.ID), (Parts{{1, 10000, 0}}));

    // A recharge's cancel follows the recharge; mode "none" carries a total of
    // 0 and its performance scaled like any other.
    ASSERT_TRUE(Save(recharge, Commission("none", 20000, 0, 0), {Row(2, "乙", 0, 0), Row(6, "己", 0, 0)}));
    EXPECT_EQ(PartsOf(rechargeCancel.ID), (Parts{{2, 0, 0}, {6, 0, 0}}));
    auto c = CommissionOf(rechargeCancel.ID).value();
    EXPECT_EQ(c.CommissionMode, "none");
    EXPECT_EQ(c.PerformanceAmount, -20000);
    EXPECT_EQ(c.CommissionAmount, 0);

    // No rows and no commission: nobody is attributed, on the reversal neither.
    ASSERT_TRUE(Save(sale, std::nullopt, {}));
    // The refund had one row and a commission of -50 from the first save; both must go, because a
    // reversal takes its list of employees from the source.
    EXPECT_TRUE(EmployeesOf(sale.ID).empty());
    EXPECT_TRUE(EmployeesOf(refund.ID).empty());
    EXPECT_FALSE(CommissionOf(refund.ID));
}

TEST_P(TradeCommissionRepositoryTest, ARefundOfASaleWorthNothingGetsZeroes) {
    // A sale worth 0 offers nothing to measure the refund of 100 against, so its ratio counts as
    // 0. The refund still gets a commission row and its employee keeps the share of 10000, but the
    // amounts are 0 and not a part of the 800.
    const Trade sale = Sell(BillTrade(TradeAction::kConsume, 70, 0, 0), {{1, "甲", 10000, 0}});
    const Trade refund = Reverse(BillTrade(TradeAction::kRefund, 70, 0, -100));
    ASSERT_TRUE(Save(sale, Commission("fixed", 0, 0, 800), {Row(1, "甲", 10000, 800)}));
    EXPECT_EQ(PartsOf(refund.ID), (Parts{{1, 10000, 0}}));
    EXPECT_EQ(TotalsOf(refund.ID), Totals(0, 0));
}

TEST_P(TradeCommissionRepositoryTest, FindByTradeIDReadsTheCommissionOrSaysThereIsNone) {
    const Trade sale = Sell(BillTrade(TradeAction::kConsume, 80, 0, 500), {{1, "甲", 10000, 50}},
                            Commission("ratio", 500, 1000, 50));
    auto found = repo_->FindByTradeID(sale.ID);
    ASSERT_TRUE(found) << found.error().Text();
    EXPECT_EQ(found->CommissionAmount, 50);
    EXPECT_EQ(found->TradeID, sale.ID);
    EXPECT_TRUE(repo_->FindByTradeID(sale.ID + 1).error().Is(platform::sql::ErrRecordNotFound));
}

// Random days at the till: sales with employees, saves, clears, cancels and
// refunds, after which every trade must agree with the rules the reversals
// are derived by. The seed is printed; TELLAM_TEST_SEED repeats a run.
TEST_P(TradeCommissionRepositoryTest, RandomSequencesKeepEveryReversalInStepWithItsSource) {
    uint64_t seed = std::random_device{}();
    // An empty variable counts as unset. Text that is not a number is read by strtoull as 0 and
    // gives the seed 0.
    if (const char* s = std::getenv("TELLAM_TEST_SEED"); s != nullptr && *s != '\0')
        seed = std::strtoull(s, nullptr, 10);
    std::cout << "seed " << seed << " (TELLAM_TEST_SEED)\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Both ends are included. The standard fixes the numbers of mt19937_64 but not how a
    // distribution uses them, so a seed repeats a run for certain only with the same build of the
    // test.
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };

    // A bill is cancelled at most once, and not after a refund; it may be
    // refunded in parts.
    struct Sale {
        Trade trade;
        bool canceled = false;
        bool refunded = false;
    };
    std::vector<Sale> sales;
    // Each sale takes the next number, so no two share a bill and a reversal belongs to exactly
    // one of them.
    uint64_t nextBill = 100;

    // Employees from 1 to 6, shares that add up to 10000, a total split by
    // the same rule the till uses; mode "none" pays nothing.
    auto settings = [&](int64_t performance) {
        std::vector<uint64_t> ids;
        // Each employee joins with a chance of one in three. If nobody does, one is drawn, because
        // the shares below need at least one person to hold them. The ids come out in ascending
        // order.
        for (uint64_t id = 1; id <= 6; ++id)
            if (pick(0, 2) == 0) ids.push_back(id);
        if (ids.empty()) ids.push_back(static_cast<uint64_t>(pick(1, 6)));
        std::vector<int64_t> shares(ids.size(), 0);
        int64_t left = 10000;
        // Every share but the last is drawn from what is left, and the last takes the rest. With
        // three people, draws of 4000 and then 1500 leave 4500, and the sum is 10000 again.
        for (size_t i = 0; i + 1 < ids.size(); ++i) left -= shares[i] = pick(0, left);
        shares.back() = left;
        const int mode = static_cast<int>(pick(0, 2));
        TradeCommission c = mode == 0   ? Commission("ratio", performance, pick(1, 10000), 0)
                            : mode == 1 ? Commission("fixed", performance, 0, pick(1, 500000))
                                        : Commission("none", performance, 0, 0);
        // The amount depends on the rate drawn just above, so it is filled in afterwards: a
        // performance of 20000 at 1250 bp gives 2500.
        if (mode == 0) c.CommissionAmount = model::ScaleByBp(performance, c.CommissionRateBp);
        const auto amounts = model::SplitCommission(c.CommissionAmount, ids, shares);
        std::vector<TradeEmployee> rows;
        for (size_t i = 0; i < ids.size(); ++i)
            rows.push_back(
                Row(ids[i], "员工" + std::to_string(ids[i]), mode == 2 ? 0 : shares[i], amounts[i]));
        return std::pair(c, rows);
    };

    for (int step = 0; step < 60; ++step) {
        // The first step has to be a sale, since the other operations need one to work on. A
        // cancel or refund that the chosen sale no longer allows matches no branch, and the step
        // passes without a change.
        const int op = sales.empty() ? 0 : static_cast<int>(pick(0, 4));
        // This pointer goes stale when `sales` grows, so the branch that adds a sale must not use
        // it.
        Sale* s = sales.empty()
                      ? nullptr
                      : &sales[static_cast<size_t>(pick(0, static_cast<int64_t>(sales.size()) - 1))];
        if (op == 0) {
            // The first factor is 0 or 1, so about half of the sales have no gift part at all.
            const int64_t balance = pick(0, 30000), cash = pick(0, 30000), gift = pick(0, 1) * pick(0, 5000);
            Trade t = BillTrade(TradeAction::kConsume, nextBill++, -balance, cash);
            t.GiftDelta = gift;
            auto [c, rows] = settings(model::ActualAmount(t));
            // A sale without a commission draft is attributed at share 0.
            const bool planned = pick(0, 3) != 0;
            std::vector<TradeEmployeeInput> inputs;
            for (const auto& r : rows)
                inputs.push_back({r.EmployeeID, r.EmployeeName, planned ? r.ShareBp : 0,
                                  planned ? r.CommissionAmount : 0});
            sales.push_back({Sell(t, inputs, planned ? std::optional(c) : std::nullopt)});
        } else if (op == 1) {
            auto [c, rows] = settings(model::ActualAmount(s->trade));
            ASSERT_TRUE(Save(s->trade, c, rows));
        } else if (op == 2) {
            // A clear keeps the people now stored for the sale, with share and amount 0, and
            // passes no commission.
            std::vector<TradeEmployee> rows;
            for (const auto& r : EmployeesOf(s->trade.ID))
                rows.push_back(Row(r.EmployeeID, r.EmployeeName, 0, 0));
            ASSERT_TRUE(Save(s->trade, std::nullopt, rows));
        } else if (op == 3 && !s->canceled && !s->refunded) {
            // The cancel turns both deltas of the sale around: a balance of -8000 and cash of 2000
            // become 8000 and -2000.
            s->canceled = true;
            Reverse(BillTrade(TradeAction::kConsumeCancel, *s->trade.BillID, -s->trade.BalanceDelta,
                              -s->trade.CashDelta));
        } else if (op == 4 && !s->canceled) {
            // Each refund is drawn on its own from 0 up to the whole of the sale, without regard
            // to earlier ones. The balance delta of a sale is never above 0, so its negation is a
            // valid upper end.
            s->refunded = true;
            Reverse(BillTrade(TradeAction::kRefund, *s->trade.BillID, pick(0, -s->trade.BalanceDelta),
                              -pick(0, s->trade.CashDelta)));
        }
    }

    // The rules are checked against the rows as stored, after all the steps, so it does not matter
    // which mix of saves and reversals led to them.
    for (const auto& s : sales) {
        const Trade& source = s.trade;
        const auto sourceCommission = CommissionOf(source.ID);
        const Parts sourceParts = PartsOf(source.ID);
        auto reversals = ListTradeReversals(db(), source).value();
        int64_t sourceSum = 0;
        for (const auto& [id, share, amount] : sourceParts) sourceSum += amount;
        // The parts must add up to the total to the last cent, or to 0 when the sale has no
        // commission.
        EXPECT_EQ(sourceSum, sourceCommission ? sourceCommission->CommissionAmount : 0)
            << "sale " << source.ID;
        if (sourceCommission && sourceCommission->CommissionMode == CommissionMode::kNone) {
            EXPECT_EQ(sourceCommission->CommissionAmount, 0) << "sale " << source.ID;
            for (const auto& [id, share, amount] : sourceParts) EXPECT_EQ(amount, 0) << "sale " << source.ID;
        }
        for (const auto& r : reversals) {
            const Parts parts = PartsOf(r.ID);
            const auto commission = CommissionOf(r.ID);
            // The loop below pairs rows by index, which works only if both lists are equally long
            // and both ordered by employee id; hence the assertion.
            ASSERT_EQ(parts.size(), sourceParts.size()) << "reversal " << r.ID;
            int64_t sum = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(std::get<0>(parts[i]), std::get<0>(sourceParts[i]));
                EXPECT_EQ(std::get<1>(parts[i]), std::get<1>(sourceParts[i]));
                sum += std::get<2>(parts[i]);
                if (r.Type == TradeAction::kConsumeCancel) {
                    // Only a cancel is compared part by part. A refund's parts are rounded, so for
                    // them just the sum is checked against its total.
                    EXPECT_EQ(std::get<2>(parts[i]), -std::get<2>(sourceParts[i])) << "cancel " << r.ID;
                }
            }
            ASSERT_EQ(commission.has_value(), sourceCommission.has_value()) << "reversal " << r.ID;
            if (!commission) {
                EXPECT_EQ(sum, 0) << "reversal " << r.ID;
                continue;
            }
            EXPECT_EQ(sum, commission->CommissionAmount) << "reversal " << r.ID;
            // The expected total is computed anew from the two trades: with a source commission of
            // 1505 and a ratio of 3000 bp, 451.5 rounds to 452 and the reversal holds -452.
            const int64_t ratio = model::ReversalRatioBp(&source, &r);
            EXPECT_EQ(commission->CommissionAmount,
                      -model::ScaleByBp(sourceCommission->CommissionAmount, ratio))
                << "reversal " << r.ID;
            EXPECT_EQ(commission->CommissionMode, sourceCommission->CommissionMode);
            if (sourceCommission->CommissionMode == CommissionMode::kNone) {
                EXPECT_EQ(commission->CommissionAmount, 0);
                for (const auto& [id, share, amount] : parts) EXPECT_EQ(amount, 0);
            }
        }
    }
}

// A one-time signal between the threads of a test, waited for with a limit
// so that a lost wake-up fails the test instead of hanging it.
class Signal {
public:
    void Raise() {
        // The flag is set under the mutex, so a waiter cannot miss the change between testing it
        // and going to sleep. It is never reset: a Wait that begins after Raise returns at once.
        std::lock_guard lock(mu_);
        raised_ = true;
        cv_.notify_all();
    }
    // Returns false if nobody raised the signal within 30 seconds; the predicate also covers
    // spurious wake-ups.
    [[nodiscard]] bool Wait() {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return raised_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool raised_ = false;
};

// Set on the thread whose reversal the hook holds; the save's own
// reversals run on other threads and pass.
thread_local bool tHeldThread = false;

// Installs the hook for as long as the object lives and clears it afterwards, so that it does not
// reach into the next test. The thread it holds must have been joined before the object goes out
// of scope.
class ReversalHookScope {
public:
    ReversalHookScope(ReversalStage at, std::function<void()> hold) {
        SetReversalHookForTesting([at, hold = std::move(hold)](ReversalStage stage, const Trade&) {
            if (tHeldThread && stage == at) hold();
        });
    }
    ~ReversalHookScope() { SetReversalHookForTesting({}); }
};

// Two tills on one MySQL database: a refund of a bill of 100.00 whose
// commission of 15.00 (employees 3 and 7, half each) a manager changes to
// 15.05 at the same moment.
class TradeCommissionRaceTest : public TradeCommissionRepositoryTest {
protected:
    void SetUp() override {
        // The skip leaves SetUp before the fixture's own set-up runs, so nothing is prepared for
        // an engine the race does not apply to.
        if (GetParam() != Engine::MySQL) GTEST_SKIP() << "SQLite lets one writer in at a time";
        TradeCommissionRepositoryTest::SetUp();
        if (!Ready()) return;
        sale_ = Checkout();
        tillClock_.Set(kReversal);
    }

    // Refunds 30.00 of the bill through the after-sale transaction on a
    // thread of its own, holding it at `stage` of its reversal while
    // `whileHeld` runs. By then the refund has locked the bill, written its
    // trade and read the bill's source trade (on MySQL the plain read that
    // fixes its snapshot). Its result; `refund` is the refund's trade.
    Status RefundHeldAt(ReversalStage stage, Trade& refund, const std::function<void()>& whileHeld) {
        // The thread uses these signals, the hook and `result` by reference, so it has to be
        // joined before this method returns. `held` tells this thread that the refund has arrived
        // at the stage, and `released` lets it go on.
        Signal held, released;
        ReversalHookScope hook(stage, [&] {
            held.Raise();
            EXPECT_TRUE(released.Wait()) << "the refund was held for too long";
        });
        Status result;
        std::thread refunding([&] {
            // The mark must be set before the refund starts, or the hook would let this thread
            // pass.
            tHeldThread = true;
            result = Refund(sale_);
        });
        if (held.Wait()) {
            whileHeld();
        } else {
            ADD_FAILURE() << "the refund never came to its reversal";
        }
        // Raised even when the refund never arrived: the signal stays up, so a late arrival passes
        // straight through. The join must follow on that path too, because destroying a thread
        // that is still joinable ends the program.
        released.Raise();
        refunding.join();
        // The refund's trade is looked up only after the join, when its transaction has ended;
        // after a failure `refund` stays as the caller passed it.
        if (result) refund = ReversalOf(sale_);
        return result;
    }

    Status SaveNewSettings() {
        return Save(sale_, Commission("ratio", 10000, 1505, 1505),
                    {Row(3, "阿三", 5000, 753), Row(7, "小七", 5000, 752)});
    }

    // Whether another connection of this database is waiting in a locking
    // read; polled until it is, within a limit.
    bool AwaitLockWaiter() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // The process list covers the whole server, so the query keeps to this database and
            // leaves out its own connection. Lock reads are known by a statement text that ends in
            // FOR UPDATE.
            auto row = db().QueryRow(
                "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE `DB` = DATABASE() "
                "AND `ID` <> CONNECTION_ID() AND `INFO` LIKE '%FOR UPDATE'");
            if (!row) {
                ADD_FAILURE() << row.error().Text();
                return false;
            }
            if (*row && (*row)->Get<int64_t>(0) > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    Trade sale_;
};

// The save starts and commits while the refund is held, so the refund's own derivation is the one
// that has to use the new settings.
TEST_P(TradeCommissionRaceTest, ARefundHeldBeforeItsLockReadsTheSettingsSavedMeanwhile) {
    Trade refund;
    Status saved;
    // The refund's trade is written but not committed: the save neither
    // sees it nor waits for it.
    Status refunded =
        RefundHeldAt(ReversalStage::BeforeSourceLock, refund, [&] { saved = SaveNewSettings(); });
    ASSERT_TRUE(saved) << saved.error().Text();
    ASSERT_TRUE(refunded) << refunded.error().Text();

    // With the old commission of 1500 the total would be -450. The value -452 shows that the
    // refund read the rows the save had committed, although its snapshot was taken earlier.
    EXPECT_EQ(PartsOf(refund.ID), (Parts{{3, 5000, -226}, {7, 5000, -226}}));
    EXPECT_EQ(TotalsOf(refund.ID), Totals(-3000, -452));
    EXPECT_EQ(CommissionOf(refund.ID)->SetAt, kReversal) << "written by the refund itself";
}

// The opposite order: the refund already holds the trade's lock and derives from the old settings,
// and the save has to correct the result once it gets the lock.
TEST_P(TradeCommissionRaceTest, ASaveWaitingForARefundsLockReDerivesTheCommittedRefund) {
    Trade refund;
    Status saved;
    std::thread saving;
    Status refunded = RefundHeldAt(ReversalStage::SourceLocked, refund, [&] {
        // The save needs a thread of its own because it blocks on the lock the refund holds; run
        // directly here, it would keep the refund from ever being released.
        saving = std::thread([&] { saved = SaveNewSettings(); });
        // The refund is let go only once a waiting save has been seen. Otherwise the save might
        // start after the commit, and the test would no longer cover the wait.
        EXPECT_TRUE(AwaitLockWaiter()) << "the save should wait for the refund's lock on the trade";
    });
    // If the refund never reached the stage, no save was started, and joining an empty thread
    // would throw. `saved` may be read only after the join.
    if (saving.joinable()) saving.join();
    ASSERT_TRUE(refunded) << refunded.error().Text();
    ASSERT_TRUE(saved) << "no deadlock, no lock timeout: " << saved.error().Text();

    EXPECT_EQ(PartsOf(refund.ID), (Parts{{3, 5000, -226}, {7, 5000, -226}}));
    EXPECT_EQ(TotalsOf(refund.ID), Totals(-3000, -452));
    // The refund first stored -450 with the time kReversal; the stamp kEdit shows that these rows
    // come from the save that followed.
    EXPECT_EQ(CommissionOf(refund.ID)->SetAt, kEdit) << "derived again by the save";
}

TL_INSTANTIATE_FOR_ENGINES(TradeCommissionRepositoryTest);
TL_INSTANTIATE_FOR_ENGINES(TradeCommissionRaceTest);
TL_INSTANTIATE_FOR_ENGINES(TradeCommissionWorkedExampleTest);

}  // namespace
}  // namespace tellam::repository
