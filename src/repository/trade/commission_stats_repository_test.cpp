/*
 * Runs the commission statistics against migrated databases and compares whole result rows with
 * figures worked out by hand. The base fixture supplies builders and writers that put trades in
 * through the ledger functions; the derived one adds a month of mixed trades, read by most tests
 * here. The tests on empty windows, rounding and the actual amount start from the base fixture and
 * write what they need themselves. One further test reads SQLite's query plan instead of results.
 */
#include "repository/trade/commission_stats_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "base/clock.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "model/trade_rules.h"
#include "repository/trade/trade_ledger.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"

namespace tellam::repository {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using model::Trade;
using model::TradeAction;
using model::TradeCommission;
using platform::sql::Tx;
using namespace std::chrono_literals;

// The window is half-open: a trade at kStart counts, one at kEnd does not.
const TimePoint kStart = LocalMidnight(2026, 3, 1);
const TimePoint kEnd = LocalMidnight(2026, 4, 1);

// A local time of March 2026.
TimePoint March(int day, std::chrono::hours hour) { return LocalMidnight(2026, 3, day) + hour; }

using model::CommissionEntryStatus;
using model::CommissionMode;
using model::EmployeeStatus;

// The performance mode that Commission() writes, for use in expected rows.
model::CommissionPerformanceMode Actual() {
    return model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
}

// The amount is stored as passed, not derived from the rate, so a test may pair any performance
// with any commission, even 0.
TradeCommission Commission(std::string_view mode, int64_t performance, int64_t amount) {
    TradeCommission c;
    c.CommissionMode = model::CommissionMode(mode);
    c.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    c.PerformanceAmount = performance;
    c.CommissionRateBp = mode == "ratio" ? 1500 : 0;
    c.CommissionAmount = amount;
    return c;
}

// Deltas are signed as seen from the member's account: paying 100.00 from the balance is balance
// -10000 and cash 0, which gives an actual amount of 0 - (-10000) = 10000. The trade is not stored
// yet and has no id or bill.
Trade Of(std::string_view type, uint64_t member, int64_t balance, int64_t cash, int64_t card = 0, int64_t gift = 0) {
    Trade t;
    t.Type = TradeAction(type);
    t.MemberID = member;
    t.BalanceDelta = balance;
    t.CashDelta = cash;
    t.CardDelta = card;
    t.GiftDelta = gift;
    t.AdminID = 1;
    return t;
}

// Starts every test with no trades of its own; the parameter chooses the engine.
class CommissionStatsRepositoryTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Returning from a base SetUp does not end the derived one, so each level asks Ready()
        // itself before it touches the database.
        if (!Ready()) return;
        repo_ = NewCommissionStatsRepository(tdb_.db);
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // Level 0 stands for no level, which the totals show as an empty level name. The id returned
    // is the one Insert wrote into the record.
    uint64_t AddEmployee(std::string name, uint64_t level = 0) {
        model::Employee e;
        e.Name = std::move(name);
        e.LevelID = level;
        EXPECT_TRUE(model::Insert(db(), e, base::SystemClock().Now()));
        return e.ID;
    }

    uint64_t AddLevel(std::string name) {
        model::EmployeeLevel l;
        l.Name = std::move(name);
        EXPECT_TRUE(model::Insert(db(), l, base::SystemClock().Now()));
        return l.ID;
    }

    // A sale as the till writes it, at `at`.
    Trade Sell(Trade t, TimePoint at, const std::vector<TradeEmployeeInput>& employees = {},
               const std::optional<TradeCommission>& commission = std::nullopt) {
        // The three writes share one transaction, so a failed step leaves no half-written sale.
        // The lambda captures `t` by reference: the id set by createTrade is needed by the next
        // two steps and reaches the caller in the returned copy.
        auto st = db().WithTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, at, t));
            TL_CHECK(insertTradeEmployees(tx, at, t.ID, employees));
            // Without a commission no commission row is written, and the trade counts as 'unset'.
            return insertTradeCommission(tx, at, t.ID, 1, commission);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return t;
    }

    // A refund or cancel of the bill, with the reversal the after-sale
    // transaction derives from the bill's source trade.
    Trade Reverse(Trade t, TimePoint at) {
        // The sale with the same BillID must be stored first, since the shares and commission are
        // derived from it. Refunding 3000 of a 10000 sale turns a commission of 1500 into -450 and
        // shares of 750, 450 and 300 into -225, -135 and -90.
        auto st = db().WithTx([&](Tx& tx) -> Status {
            TL_CHECK(createTrade(tx, at, t));
            return copyTradeEmployeesFromBill(tx, at, t, t.BillID.value_or(0), 1);
        });
        EXPECT_TRUE(st) << st.error().Text();
        return t;
    }

    std::shared_ptr<CommissionStatsRepository> repo_;
};

// One month of trades over every case the statistics tell apart:
//  consume   100.00 from the balance, 15 % ratio over three employees;
//  refund    30.00 of it back to the balance, derived by the reversal writer;
//  recharge  attributed to an employee and to one whose row is gone, no commission (unset);
//  card open commission of mode "none";
//  consume   of a walk-in, nobody attributed;
// and, outside the statistics: a withdrawal, a commissioned sale exactly at
// the window's end and a deleted commissioned trade.
class CommissionStatsFixtureTest : public CommissionStatsRepositoryTest {
protected:
    void SetUp() override {
        CommissionStatsRepositoryTest::SetUp();
        if (!Ready()) return;
        // Just one employee gets a level, so both a filled and an empty level name appear in the
        // totals.
        const uint64_t senior = AddLevel("高级技师");
        a_ = AddEmployee("阿一", senior);
        b_ = AddEmployee("阿二");
        c_ = AddEmployee("阿三");
        member_ = testing::InsertMember(db(), "13800000001", 0, "张三");
        gone_ = testing::InsertMember(db(), "13800000002", 0, "李四");

        // The shares add up to 10000 and their commissions 750 + 450 + 300 to the trade's 1500.
        // The third is stored under a name other than the employee's current one, which tells Name
        // and SnapshotName apart.
        Trade sale = Of("consume", member_, -10000, 0);
        sale.BillID = 41;
        sale_ = Sell(sale, LocalMidnight(2026, 3, 2) + 10h,
                     {{a_, "阿一", 5000, 750}, {b_, "阿二", 3000, 450}, {c_, "阿三旧名", 2000, 300}},
                     Commission("ratio", 10000, 1500));
        Trade refund = Of("refund", member_, 3000, 0);
        // The same bill as the sale above; this is how Reverse finds its source.
        refund.BillID = 41;
        refund_ = Reverse(refund, LocalMidnight(2026, 3, 3) + 10h);
        // Two employees on one unset trade: the coverage must still count it as one attributed
        // trade.
        unset_ = Sell(Of("recharge", gone_, 5000, 5000), LocalMidnight(2026, 3, 4) + 9h,
                      {{b_, "阿二", 0, 0}, {kGoneEmployee, "离开的人", 0, 0}});
        // Its performance of 2000 is stored, yet must stay out of the sums because the mode is
        // 'none'.
        none_ = Sell(Of("times_card_open", member_, 0, 2000), LocalMidnight(2026, 3, 5) + 9h, {{a_, "阿一", 0, 0}},
                     Commission("none", 2000, 0));
        walkIn_ = Sell(Of("consume", 0, 0, 800), LocalMidnight(2026, 3, 6) + 9h);

        // The next three trades would each change a figure if their filter failed: the type list,
        // the exclusive end and the deletion mark, in this order.
        Sell(Of("withdrawal", member_, -100, -100), LocalMidnight(2026, 3, 7));
        Sell(Of("consume", member_, 0, 999), kEnd, {{a_, "阿一", 10000, 99}}, Commission("ratio", 999, 99));
        const Trade deleted = Sell(Of("consume", member_, 0, 777), LocalMidnight(2026, 3, 8), {{a_, "阿一", 10000, 77}},
                                   Commission("fixed", 777, 77));
        ASSERT_TRUE(db().Exec("UPDATE `trades` SET `deleted_at` = `created_at` WHERE `id` = ?", {deleted.ID}));

        // Deleted after the sale: the statistics keep naming the employee.
        ASSERT_TRUE(model::SoftDeleteByID<model::Employee>(db(), c_, base::SystemClock().Now()));
        // Deleted after its recharge, so the pending list has to show a deleted member's name and
        // phone.
        testing::DeleteMember(db(), gone_);
        // The stamp is set during the deletion, so it is read back for the expected row. It must
        // differ from 0, which means a live member, or the check on MemberDeleted would prove
        // nothing.
        auto stamp = db().QueryRow("SELECT `deleted_at` FROM `members` WHERE `id` = ?", {gone_});
        ASSERT_TRUE(stamp && *stamp);
        goneStamp_ = (*stamp)->Get<int64_t>(0);
        ASSERT_NE(goneStamp_, 0);
    }

    // No employee is stored with this id; it has to stay clear of the ids the database hands out.
    static constexpr uint64_t kGoneEmployee = 999;
    uint64_t a_ = 0, b_ = 0, c_ = 0, member_ = 0, gone_ = 0;
    int64_t goneStamp_ = 0;  // the deleted member's deletion stamp
    Trade sale_, refund_, unset_, none_, walkIn_;
};

// The unset group holds the recharge and the walk-in: 5000 + 800 = 5800, with one of the two
// attributed. The sale gives the ratio group its 10000 and 1500.
TEST_P(CommissionStatsFixtureTest, CoverageGroupsForwardTradesByCommissionState) {
    auto rows = repo_->SumCommissionCoverage(kStart, kEnd);
    ASSERT_TRUE(rows) << rows.error().Text();
    // The statement promises no order, so the groups are sorted before they are compared.
    std::sort(rows->begin(), rows->end(),
              [](const auto& x, const auto& y) { return std::tie(x.Status, x.Mode) < std::tie(y.Status, y.Mode); });
    const std::vector<CommissionCoverageRow> want{
        // status, mode, trades, actual, performance, commission, attributed
        {CommissionEntryStatus("none"), CommissionMode("none"), 1, 2000, 0, 0, 0},
        {CommissionEntryStatus("set"), CommissionMode("ratio"), 1, 10000, 10000, 1500, 0},
        {CommissionEntryStatus("unset"), CommissionMode(""), 2, 5800, 0, 0, 1},
    };
    EXPECT_EQ(*rows, want);
}

// The refund is the one reversal: its stored -450 and -3000 come back as positive numbers.
TEST_P(CommissionStatsFixtureTest, ReversalsSumMagnitudes) {
    auto sum = repo_->SumCommissionReversals(kStart, kEnd);
    ASSERT_TRUE(sum) << sum.error().Text();
    EXPECT_EQ(*sum, (CommissionReversalSum{1, 1, 450, 3000}));
}

// The card opening has mode 'none' and the recharge no commission at all, so the sale alone is
// left.
TEST_P(CommissionStatsFixtureTest, CompositionCountsSetModesOnly) {
    auto rows = repo_->SumCommissionByType(kStart, kEnd);
    ASSERT_TRUE(rows) << rows.error().Text();
    EXPECT_EQ(*rows, (std::vector<CommissionTypeSum>{{TradeAction("consume"), 1, 10000, 1500}}));
}

// For the first employee: net 750 - 225 = 525, allocated 5000 - 1500 = 3500, and three trades, the
// sale, the refund and the card opening, of which the sale alone is a set forward trade. The
// soft-deleted employee keeps the name and gets deleted 1; the one without a row has the snapshot
// name only and deleted 0.
TEST_P(CommissionStatsFixtureTest, EmployeeTotalsKeepDeletedAndMissingEmployees) {
    auto rows = repo_->SumCommissionByEmployee(kStart, kEnd, 0);
    ASSERT_TRUE(rows) << rows.error().Text();
    const std::vector<CommissionEmployeeSum> want{
        // {net, positive, reversal, allocated, trades, set trades, reversals, last trade},
        // id, name, snapshot, level, status, deleted
        {{525, 750, 225, 3500, 3, 1, 1, March(5, 9h)}, a_, "阿一", "阿一", "高级技师", EmployeeStatus("active"), 0},
        {{315, 450, 135, 2100, 3, 1, 1, March(4, 9h)}, b_, "阿二", "阿二", "", EmployeeStatus("active"), 0},
        {{210, 300, 90, 1400, 2, 1, 1, March(3, 10h)}, c_, "阿三", "阿三旧名", "", EmployeeStatus("active"), 1},
        {{0, 0, 0, 0, 1, 0, 0, March(4, 9h)}, kGoneEmployee, "", "离开的人", "", EmployeeStatus(""), 0},
    };
    EXPECT_EQ(*rows, want);

    // Filtering must return the very row of the full list, not other sums.
    auto one = repo_->SumCommissionByEmployee(kStart, kEnd, b_);
    ASSERT_TRUE(one) << one.error().Text();
    EXPECT_EQ(*one, std::vector<CommissionEmployeeSum>{want[1]});
}

// Covers paging, the attribution filter and both kinds of member: deleted and absent.
TEST_P(CommissionStatsFixtureTest, PendingPageListsUnsetTradesOldestFirst) {
    const CommissionPendingTrade recharge{unset_.ID, March(4, 9h), TradeAction("recharge"), gone_,
                                          "李四",     "13800000002",         goneStamp_, 0, 5000};
    const CommissionPendingTrade walkIn{walkIn_.ID, March(6, 9h), TradeAction("consume"), 0, "", "", 0, 0,
                                        800};
    struct Case {
        const char* name;
        CommissionPendingQuery q;
        int64_t total;
        std::vector<CommissionPendingTrade> rows;
    };
    // The last window begins at kEnd, where the fixture does have a sale. That sale has a
    // commission, so nothing is pending there.
    const std::vector<Case> cases{
        {"all", {kStart, kEnd, 1, 10, false}, 2, {recharge, walkIn}},
        {"second page of one", {kStart, kEnd, 2, 1, false}, 2, {walkIn}},
        {"past the end", {kStart, kEnd, 5, 10, false}, 2, {}},
        {"only attributed", {kStart, kEnd, 1, 10, true}, 1, {recharge}},
        {"empty window", {kEnd, kEnd + 24h, 1, 10, false}, 0, {}},
    };
    for (const auto& c : cases) {
        auto page = repo_->PagePendingCommissionTrades(c.q);
        ASSERT_TRUE(page) << c.name << ": " << page.error().Text();
        EXPECT_EQ(page->Total, c.total) << c.name;
        EXPECT_EQ(page->Rows, c.rows) << c.name;
    }
}

// The ids are given in reverse and one of them twice, yet the rows come sorted and once each. The
// sale was written before the recharge and so has the lower id.
TEST_P(CommissionStatsFixtureTest, TradeEmployeesOfAPageComeInOneList) {
    auto rows = repo_->ListTradeEmployeesByTradeIDs({unset_.ID, sale_.ID, unset_.ID});
    ASSERT_TRUE(rows) << rows.error().Text();
    const std::vector<TradeEmployeeLite> want{{sale_.ID, a_, "阿一"},
                                              {sale_.ID, b_, "阿二"},
                                              {sale_.ID, c_, "阿三旧名"},
                                              {unset_.ID, b_, "阿二"},
                                              {unset_.ID, kGoneEmployee, "离开的人"}};
    EXPECT_EQ(*rows, want);
    auto none = repo_->ListTradeEmployeesByTradeIDs({});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The card opening shows its 2000 of performance but allocates 0 under mode 'none'. The refund
// allocates -3000 * 5000 / 10000 = -1500.
TEST_P(CommissionStatsFixtureTest, EmployeeTradesNewestFirst) {
    const CommissionEmployeeTrade open{none_.ID, March(5, 9h), TradeAction("times_card_open"), member_,
                                       "张三",   "13800000001",         0, 2000, Actual(), CommissionMode("none"), 0, 0, 0};
    const CommissionEmployeeTrade refund{refund_.ID, March(3, 10h), TradeAction("refund"), member_,
                                         "张三",     "13800000001",         0, -3000, Actual(), CommissionMode("ratio"), 5000,
                                         -1500,      -225};
    const CommissionEmployeeTrade sale{sale_.ID, March(2, 10h), TradeAction("consume"), member_,
                                       "张三",   "13800000001",         0, 10000, Actual(), CommissionMode("ratio"), 5000, 5000, 750};
    struct Case {
        const char* name;
        CommissionEmployeeTradeQuery q;
        int64_t total;
        std::vector<CommissionEmployeeTrade> rows;
    };
    // Page 2 of size 2 skips the two newest and leaves the sale, while the total stays 3.
    const std::vector<Case> cases{
        {"first page", {a_, kStart, kEnd, 1, 10}, 3, {open, refund, sale}},
        {"second page of two", {a_, kStart, kEnd, 2, 2}, 3, {sale}},
        {"nobody's trades", {kGoneEmployee + 1, kStart, kEnd, 1, 10}, 0, {}},
    };
    for (const auto& c : cases) {
        auto page = repo_->PageCommissionEmployeeTrades(c.q);
        ASSERT_TRUE(page) << c.name << ": " << page.error().Text();
        EXPECT_EQ(page->Total, c.total) << c.name;
        EXPECT_EQ(page->Rows, c.rows) << c.name;
    }
}

// Grouped statements return no rows over an empty window, while the ungrouped reversal sum returns
// one row of zeros.
TEST_P(CommissionStatsRepositoryTest, EmptyWindowGivesNoGroupsAndOneZeroReversalRow) {
    auto coverage = repo_->SumCommissionCoverage(kStart, kEnd);
    auto reversal = repo_->SumCommissionReversals(kStart, kEnd);
    auto types = repo_->SumCommissionByType(kStart, kEnd);
    auto employees = repo_->SumCommissionByEmployee(kStart, kEnd, 0);
    ASSERT_TRUE(coverage && reversal && types && employees);
    EXPECT_TRUE(coverage->empty());
    EXPECT_EQ(*reversal, CommissionReversalSum{});
    EXPECT_TRUE(types->empty());
    EXPECT_TRUE(employees->empty());
}

// The allocated performance is divided per row and truncated toward zero on
// both engines: a floor division would make a reversal's share one fen larger.
TEST_P(CommissionStatsRepositoryTest, AllocatedPerformanceTruncatesTowardZeroPerRow) {
    // Each sign gets an employee of its own, as in one total 332 and -332 would cancel out and
    // hide a wrong rounding.
    const uint64_t seller = AddEmployee("阿一");
    const uint64_t refunded = AddEmployee("阿二");
    const TimePoint at = LocalMidnight(2026, 3, 2);
    // 999 * 3333 / 10000 is 332.97, so truncation gives 332 and, for the refund, -332, where a
    // floor would give -333.
    Sell(Of("consume", 0, 0, 999), at, {{seller, "阿一", 3333, 0}}, Commission("ratio", 999, 0));
    Sell(Of("refund", 0, 0, -999), at + 1h, {{refunded, "阿二", 3333, 0}}, Commission("ratio", -999, 0));

    // The summary and the page divide in separate statements, so both are checked.
    for (auto [employee, want] : {std::pair{seller, int64_t{332}}, std::pair{refunded, int64_t{-332}}}) {
        auto sums = repo_->SumCommissionByEmployee(kStart, kEnd, employee);
        ASSERT_TRUE(sums && sums->size() == 1) << (sums ? "" : sums.error().Text());
        EXPECT_EQ(sums->front().AllocatedPerformance, want);
        auto page = repo_->PageCommissionEmployeeTrades({employee, kStart, kEnd, 1, 10});
        ASSERT_TRUE(page && page->Rows.size() == 1);
        EXPECT_EQ(page->Rows[0].AllocatedPerformance, want);
    }
}

// The SQL of the actual amount against the model's rule, over every type the
// statements select (a withdrawal never reaches it), card-value refunds and
// cancels included.
TEST_P(CommissionStatsRepositoryTest, ActualAmountExpressionMatchesTheModel) {
    // The rows reach the branches of the CASE: a consume gives 3000 + 7000 + 500 = 10500, a cancel
    // with a card value of -1200 ignores its other deltas, and a refund to the balance gives -1000
    // - 2000 = -3000 without the gift.
    const std::vector<Trade> trades{
        Of("consume", 1, -7000, 3000, 0, 500),
        Of("consume", 0, 0, 800),
        Of("consume_cancel", 1, 7000, -3000, 0, -500),
        Of("consume_cancel", 1, 0, 0, -1200),
        Of("consume_cancel", 1, 100, -50, -1200, -30),
        Of("refund", 1, 2000, -1000, 0, -700),
        Of("refund", 1, 0, -40, -600),
        Of("recharge", 1, 12000, 10000),
        Of("recharge_cancel", 1, -12000, -10000),
        Of("times_card_open", 1, 0, 5000),
        Of("times_card_consume", 1, 0, 0, 1500),
        Of("times_card_consume", 1, 0, 30, 1500),
    };
    std::vector<std::pair<uint64_t, int64_t>> want;
    // A copy, because Insert writes the id into it. Ids rise in the order of insertion, which lets
    // `want` match the query's ORDER BY.
    for (Trade t : trades) {
        ASSERT_TRUE(model::Insert(db(), t, kStart));
        want.emplace_back(t.ID, model::ActualAmount(t));
    }
    auto rows = db().Query("SELECT t.`id`, " + std::string(kTradeActualAmountExpr) +
                           " FROM `trades` AS t ORDER BY t.`id`");
    ASSERT_TRUE(rows) << rows.error().Text();
    std::vector<std::pair<uint64_t, int64_t>> got;
    for (const auto& r : rows->rows) got.emplace_back(r.Get<uint64_t>(0), r.Get<int64_t>(1));
    EXPECT_EQ(got, want);
}

// The employee totals walk the range's trades and read every attribution row
// of them from an index alone: a visit to each row would double the cost.
TEST(CommissionStatsIndexTest, AttributionRowsOfARangeComeFromTheCoveringIndex) {
    // Runs on SQLite alone, since EXPLAIN QUERY PLAN is its own statement.
    auto t = testing::OpenMigratedDatabase(testing::Engine::SQLite);
    ASSERT_TRUE(t.db);
    // Names the attribution columns that the summary adds up. The index counts as covering only
    // while it holds every one of them.
    auto rows = t.db->Query(
        "EXPLAIN QUERY PLAN SELECT te.`employee_id`, MAX(te.`employee_name`), SUM(te.`commission_amount`), "
        "SUM(te.`share_bp`) FROM `trade_employees` AS te JOIN `trades` AS t ON t.`id` = te.`trade_id` WHERE "
        "t.`deleted_at` IS NULL AND t.`created_at` >= ? AND t.`created_at` < ? GROUP BY te.`employee_id`",
        {kStart, kEnd});
    ASSERT_TRUE(rows) << rows.error().Text();
    std::string plan;
    // The readable step is the last column of a plan row; the ones before it are numbers.
    for (const auto& r : rows->rows) plan += r.Get<std::string>(r.size() - 1) + "\n";
    EXPECT_NE(plan.find("COVERING INDEX idx_trade_employees_stats"), std::string::npos) << plan;
}

// A TEST_P suite runs only once instantiated, and the derived fixture is a suite of its own, so it
// needs its own line.
TL_INSTANTIATE_FOR_ENGINES(CommissionStatsRepositoryTest);
TL_INSTANTIATE_FOR_ENGINES(CommissionStatsFixtureTest);

}  // namespace
}  // namespace tellam::repository
