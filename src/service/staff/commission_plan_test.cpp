/*
 * Checks the commission arithmetic and the attribution of employees to a trade. The planning cases
 * work on trades, settings and resolved rows built in memory, so they need no database; the
 * refusals and the edge amounts go mostly through PlanCommission, the worked examples through
 * PlanCommissionForEmployees. The resolving cases create employees in a migrated database and feed
 * their ids to resolveTradeEmployees. Amounts are in fen, rates and shares in basis points, where
 * 10000 is 100%.
 */
#include "service/staff/commission_plan.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <limits>

#include "repository/staff/employee_repository.h"
#include "testing/migrated_database.h"

namespace tellam::service {
namespace {

using model::CommissionMode;
using model::CommissionPerformanceMode;
using repository::TradeEmployeeInput;

// The balance goes in as the positive amount spent and is stored negated, while cash and gift are
// stored as given. Consume(3000, 7000) thus has CashDelta 3000 and BalanceDelta -7000, and the
// cases below expect an actual performance of 10000 from it.
model::Trade Consume(int64_t cash, int64_t balance, int64_t gift = 0) {
    model::Trade t;
    t.Type = model::TradeAction(model::TradeAction::kConsume);
    t.CashDelta = cash;
    t.BalanceDelta = -balance;
    t.GiftDelta = gift;
    return t;
}

// Stands in for the output of resolveTradeEmployees, but neither sorts nor drops repeats, so
// callers must list the ids ascending and once each. Id 3 becomes the row {3, "员工3", 0, 0}.
std::vector<TradeEmployeeInput> Resolved(std::initializer_list<uint64_t> ids) {
    std::vector<TradeEmployeeInput> out;
    for (uint64_t id : ids) out.push_back({id, "员工" + std::to_string(id), 0, 0});
    return out;
}

// The base request for the planning tests: a ratio on the actual performance. Cases for another
// mode change the fields afterwards, so a rate of 0 here is harmless when the mode becomes fixed
// or none.
CommissionInput Ratio(int64_t bp, std::vector<uint64_t> ids, std::vector<CommissionShareInput> shares) {
    CommissionInput in;
    in.EmployeeIDs = std::move(ids);
    in.CommissionMode = CommissionMode(CommissionMode::kRatio);
    in.PerformanceMode = CommissionPerformanceMode(CommissionPerformanceMode::kActual);
    in.CommissionRateBp = bp;
    in.Shares = std::move(shares);
    return in;
}

// Every case must fail, and the exact text shows which check stopped it. Where a request breaks
// several rules at once, the expected text also pins which check runs first.
TEST(PlanCommission, RefusesInThePartsOrder) {
    const model::Trade trade = Consume(3000, 7000);
    const auto two = Resolved({3, 7});
    const auto halves = std::vector<CommissionShareInput>{{3, 5000}, {7, 5000}};
    // Hands each case a fresh copy of a valid request with one change applied, so cases can't
    // affect each other and the refusal comes from that change.
    auto with = [&](auto change) {
        CommissionInput in = Ratio(1500, {3, 7}, halves);
        change(in);
        return in;
    };
    struct Case {
        const char* name;
        // A pointer because null is itself an input; the others point at the local trade above,
        // which outlives the table.
        const model::Trade* trade;
        CommissionInput in;
        std::vector<TradeEmployeeInput> resolved;
        std::string text;
    };
    // Several share cases add up to 10000 on purpose, so that a check of the sum alone would miss
    // them: -1 + 10001, 5000 twice for employee 3, 5000 for the unattributed 8, and 10000 for 3
    // with 7 left out. The last case, 5000 + 4999 = 9999, is the one where just the sum is wrong.
    // The repeated id and the empty list keep the shares of 3 and 7, so they also require the id
    // checks to come before the shares are matched.
    const std::vector<Case> cases{
        {"no trade", nullptr, with([](auto&) {}), two, "缺少交易"},
        {"fixed 0", &trade,
         with([](auto& in) {
             in.CommissionMode = CommissionMode(CommissionMode::kFixed);
             in.FixedAmount = 0;
         }),
         two, "提成金额需大于 0 且不超过 10 万元"},
        {"fixed above 100000 yuan", &trade,
         with([](auto& in) {
             in.CommissionMode = CommissionMode(CommissionMode::kFixed);
             in.FixedAmount = 10000001;
         }),
         two, "提成金额需大于 0 且不超过 10 万元"},
        {"ratio above 100%", &trade, with([](auto& in) { in.CommissionRateBp = 10001; }), two,
         "提成比例需在 0.01% - 100% 之间"},
        {"unknown mode, quoted", &trade, with([](auto& in) { in.CommissionMode = CommissionMode("pct\"\n"); }), two,
         R"(未知的提成算法 "pct\"\n")"},
        {"unknown performance, quoted", &trade,
         with([](auto& in) { in.PerformanceMode = CommissionPerformanceMode("实际"); }), two,
         R"(未知的业绩金额口径 "实际")"},
        {"repeated raw id", &trade, with([](auto& in) { in.EmployeeIDs = {5, 0, 5, 2}; }), Resolved({2, 5}),
         "员工不能重复"},
        {"nobody to pay", &trade, with([](auto& in) { in.EmployeeIDs = {}; }), {}, "请至少选择一名员工"},
        {"specified 0", &trade,
         with([](auto& in) { in.PerformanceMode = CommissionPerformanceMode(CommissionPerformanceMode::kSpecified); }),
         two, "指定业绩金额需大于 0 且不超过 10 万元"},
        {"negative share", &trade, with([](auto& in) { in.Shares = {{3, -1}, {7, 10001}}; }), two,
         "员工提成占比合计必须为 100%"},
        {"share named twice", &trade, with([](auto& in) { in.Shares = {{3, 5000}, {3, 5000}}; }), two,
         "员工不能重复"},
        {"share for someone not attributed", &trade, with([](auto& in) { in.Shares = {{3, 5000}, {8, 5000}}; }),
         two, "员工分成必须与所选员工一一对应"},
        {"a share missing", &trade, with([](auto& in) { in.Shares = {{3, 10000}}; }), two,
         "员工分成必须与所选员工一一对应"},
        {"shares short of 100%", &trade, with([](auto& in) { in.Shares = {{3, 5000}, {7, 4999}}; }), two,
         "员工提成占比合计必须为 100%"},
    };
    for (const auto& c : cases) {
        auto plan = PlanCommission(c.trade, c.in, c.resolved);
        // Fatal, because the next line reads the error, which a successful plan doesn't have.
        ASSERT_FALSE(plan) << c.name;
        EXPECT_EQ(plan.error().Text(), c.text) << c.name;
    }
    // "%q" keeps its sentinel for callers that test by identity.
    auto unknown = PlanCommission(&trade, with([](auto& in) { in.CommissionMode = CommissionMode("x"); }), two);
    EXPECT_TRUE(unknown.error().Is(ErrUnknownCommissionMode));
}

// Pins the amounts to the fen, including where the fen lost by rounding down end up. For 1505 over
// two halves each share is 752.5, so 752 twice leaves 1 fen, which goes to the lower id even
// though the request lists employee 7 first.
TEST(PlanCommission, TheWorkedExamples) {
    struct Case {
        const char* name;
        CommissionInput in;
        std::vector<TradeEmployeeInput> resolved;
        int64_t performance, total;
        std::vector<int64_t> amounts;
    };
    // 999 fen over 20%, 30% and 50% is 199.8, 299.7 and 499.5. Rounded down that makes 199 + 299 +
    // 499 = 997, and the expected 501 puts both missing fen on the largest share. The rate of 0
    // also shows that the ratio range isn't applied to a fixed amount.
    CommissionInput fixed = Ratio(0, {4, 9, 12}, {{4, 2000}, {9, 3000}, {12, 5000}});
    fixed.CommissionMode = CommissionMode(CommissionMode::kFixed);
    fixed.FixedAmount = 999;
    // Shares that neither reach 100% nor cover employee 7 would be refused under a ratio; without
    // commission they must be ignored.
    CommissionInput none = Ratio(0, {3, 7}, {{3, 9000}});
    none.CommissionMode = CommissionMode(CommissionMode::kNone);
    // The upper bounds of the rate and of the specified amount are both allowed. The result of
    // 10000000 must come from PerformanceAmount, since the trade itself is worth 10000.
    CommissionInput allOfIt = Ratio(10000, {3}, {{3, 10000}});
    allOfIt.PerformanceMode = CommissionPerformanceMode(CommissionPerformanceMode::kSpecified);
    allOfIt.PerformanceAmount = 10000000;
    const std::vector<Case> cases{
        {"ratio 1500", Ratio(1500, {3, 7}, {{3, 5000}, {7, 5000}}), Resolved({3, 7}), 10000, 1500, {750, 750}},
        {"ratio 1505: the odd fen to the lower id", Ratio(1505, {3, 7}, {{7, 5000}, {3, 5000}}), Resolved({3, 7}),
         10000, 1505, {753, 752}},
        {"fixed 999", fixed, Resolved({4, 9, 12}), 10000, 999, {199, 299, 501}},
        {"none: everybody at 0 whatever was sent", none, Resolved({3, 7}), 10000, 0, {0, 0}},
        {"none without employees", [] {
             CommissionInput in = Ratio(0, {}, {});
             in.CommissionMode = CommissionMode(CommissionMode::kNone);
             return in;
         }(), {}, 10000, 0, {}},
        {"100% of the largest specified amount", allOfIt, Resolved({3}), 10000000, 10000000, {10000000}},
        {"a share of 0 is valid", Ratio(1000, {3, 7}, {{3, 0}, {7, 10000}}), Resolved({3, 7}), 10000, 1000, {0, 1000}},
    };
    const model::Trade trade = Consume(3000, 7000);
    for (const auto& c : cases) {
        auto plan = PlanCommissionForEmployees(&trade, c.in, c.resolved);
        ASSERT_TRUE(plan) << c.name << ": " << plan.error().Text();
        EXPECT_EQ(plan->Commission.PerformanceAmount, c.performance) << c.name;
        EXPECT_EQ(plan->Commission.CommissionAmount, c.total) << c.name;
        EXPECT_EQ(plan->Commission.CommissionRateBp, c.in.CommissionRateBp) << c.name;
        std::vector<int64_t> amounts;
        for (const auto& e : plan->Employees) amounts.push_back(e.CommissionAmount);
        EXPECT_EQ(amounts, c.amounts) << c.name;
        // Must stay fatal: the loop below indexes Employees by the size of the resolved list.
        ASSERT_EQ(plan->Employees.size(), c.resolved.size()) << c.name;
        for (size_t i = 0; i < c.resolved.size(); ++i) {
            EXPECT_EQ(plan->Employees[i].EmployeeName, c.resolved[i].EmployeeName) << c.name;
        }
    }
}

// A bill of 0 is planned with amounts of 0 rather than refused.
TEST(PlanCommission, AZeroBillGivesZeroAndAHugeOneDoesNotWrap) {
    const model::Trade empty = Consume(0, 0);
    auto plan = PlanCommission(&empty, Ratio(1500, {3}, {{3, 10000}}), Resolved({3}));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->commission.CommissionAmount, 0);
    EXPECT_EQ(plan->employees[0].CommissionAmount, 0);

    // The largest int64_t times a rate of 10000 doesn't fit in 64 bits, so a plain multiplication
    // would overflow. The test asks for a positive total and doesn't pin the exact figure.
    const model::Trade huge = Consume(std::numeric_limits<int64_t>::max(), 0);
    auto big = PlanCommission(&huge, Ratio(10000, {3}, {{3, 10000}}), Resolved({3}));
    ASSERT_TRUE(big);
    EXPECT_GT(big->commission.CommissionAmount, 0) << "no wrap to a negative total";
}

// Runs against a real schema because dropping deleted employees and finding inactive ones depends
// on the stored rows.
class ResolveTradeEmployeesTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // When the base fixture isn't ready, repo_ stays null and must not be used.
        if (!Ready()) return;
        repo_ = repository::NewEmployeeRepository(tdb_.db, base::SystemClock());
    }

    // The id is read back from the record handed to Create. A failed Create is reported without
    // ending the test, as a function that returns a value can't use ASSERT.
    uint64_t Add(std::string name, std::string_view status = model::EmployeeStatus::kActive) {
        model::Employee e;
        e.Name = std::move(name);
        e.LevelID = 1;
        e.Status = model::EmployeeStatus(status);
        EXPECT_TRUE(repo_->Create(e));
        return e.ID;
    }

    std::shared_ptr<repository::EmployeeRepository> repo_;
};

// Of the ids {4th, 0, 4th, 1st} by index, two rows remain, and the later one sent first comes out
// last. One deleted or unknown id refuses the whole list, even next to a live one.
TEST_P(ResolveTradeEmployeesTest, ZerosAndRepeatsGoAndTheRowsComeByID) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(Add("员工" + std::to_string(i), i == 1 ? "inactive" : "active"));
    auto rows = resolveTradeEmployees(*repo_, {ids[4], 0, ids[4], ids[1]});
    ASSERT_TRUE(rows) << rows.error().Text();
    EXPECT_EQ(*rows, (std::vector<TradeEmployeeInput>{{ids[1], "员工1", 0, 0}, {ids[4], "员工4", 0, 0}}))
        << "an inactive employee may be attributed";
    EXPECT_TRUE(resolveTradeEmployees(*repo_, {})->empty());
    EXPECT_TRUE(resolveTradeEmployees(*repo_, {0, 0})->empty());

    ASSERT_TRUE(repo_->Delete(ids[2]));
    EXPECT_TRUE(resolveTradeEmployees(*repo_, {ids[0], ids[2]}).error().Is(ErrTradeEmployeeMissing));
    EXPECT_TRUE(resolveTradeEmployees(*repo_, {ids[0], 424242}).error().Is(ErrTradeEmployeeMissing));
}

TEST_P(ResolveTradeEmployeesTest, MoreThanTwentyDistinctIDsAreRefusedBeforeAnyLookup) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(Add("员工" + std::to_string(i)));
    // 25 entries but 20 distinct ids: the limit must count after repeats are dropped, or this list
    // would be refused.
    std::vector<uint64_t> repeated = ids;
    repeated.insert(repeated.end(), ids.begin(), ids.begin() + 5);
    auto twenty = resolveTradeEmployees(*repo_, repeated);
    ASSERT_TRUE(twenty) << twenty.error().Text();
    EXPECT_EQ(twenty->size(), 20u);

    // The database is closed: only a lookup could notice, and none is made.
    std::vector<uint64_t> many;
    for (uint64_t id = 1; id <= 21; ++id) many.push_back(id);
    tdb_.db->Close();
    EXPECT_TRUE(resolveTradeEmployees(*repo_, many).error().Is(ErrTooManyTradeEmployees));
    // The counterpart: a single id passes the limit, so the closed database answers with some
    // other error.
    EXPECT_FALSE(resolveTradeEmployees(*repo_, {1}).error().Is(ErrTooManyTradeEmployees));
}

// TEST_P only defines the pattern; this line is what makes the cases run.
TL_INSTANTIATE_FOR_ENGINES(ResolveTradeEmployeesTest);

}  // namespace
}  // namespace tellam::service
