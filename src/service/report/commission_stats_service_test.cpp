/*
 * Checks the commission statistics service on migrated test databases, from raw rows up to ledgers
 * written by the repositories. The fixture inserts trades, commissions and attribution rows
 * separately, so a test can build states that a normal booking would not leave, such as a
 * commission nobody shares. The tests then call the service with a fixed "now" and compare totals,
 * order and paging with figures worked out by hand. The last test instead books bills, cancels,
 * refunds and edits through the repositories and checks that the employees' nets still add up.
 */
#include "service/report/commission_stats_service.h"
#include "base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "model/employee.h"
#include "model/record_store.h"
#include "model/trade_rules.h"
#include "repository/bill/bill_repository.h"
#include "repository/trade/trade_commission_repository.h"
#include "service/report/stats_range.h"
#include "service/staff/employee_service.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/trade_rows.h"

namespace tellam::service {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using model::Trade;
using model::TradeAction;
using namespace std::chrono_literals;

// "Today" is 2026-03-31: the default range is March.
const TimePoint kNow = LocalMidnight(2026, 3, 31) + 15h;
// Trade times are written as offsets from this midnight. With "now" on 31 March an empty request
// starts on 2 March, so tests with trades on 1 March pass "2026-03-01" as the start.
const TimePoint kMarch = LocalMidnight(2026, 3, 1);
using Entry = model::CommissionEntryStatus;

// Holds the service and the employee repository it shares. The helpers below write rows straight
// through the model layer and check nothing about how they fit together; keeping a trade, its
// commission and its employee rows consistent is up to the test.
class CommissionStatsServiceTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database the service is never built, and stats_ stays null.
        if (!Ready()) return;
        employees_ = repository::NewEmployeeRepository(tdb_.db, base::SystemClock());
        stats_ = NewCommissionStatsService(repository::NewCommissionStatsRepository(tdb_.db), employees_);
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // Returns the ID that Insert filled in. The helpers use EXPECT because the ASSERT macros
    // cannot be used in a function that returns a value.
    uint64_t AddEmployee(std::string name, std::string_view status = model::EmployeeStatus::kActive) {
        model::Employee e;
        e.Name = std::move(name);
        e.Status = model::EmployeeStatus(status);
        EXPECT_TRUE(model::Insert(db(), e, base::SystemClock().Now()));
        return e.ID;
    }

    // The time given becomes the trade's creation time, which places it inside or outside a range.
    // Cash is in fen and negative for a refund or cancel; member 0 is a walk-in.
    uint64_t AddTrade(std::string_view type, TimePoint at, int64_t cash, uint64_t member = 0) {
        Trade t;
        t.Type = TradeAction(type);
        t.MemberID = member;
        t.CashDelta = cash;
        t.AdminID = 1;
        EXPECT_TRUE(model::Insert(db(), t, at));
        return t.ID;
    }

    // Stores the commission of a trade but no employee rows. A paying one also needs
    // InsertTradeEmployee rows adding up to the same amount, or Summary refuses the totals. The
    // rate is left unset even for "ratio", since the amounts are given directly.
    void AddCommission(uint64_t trade, std::string_view mode, int64_t performance, int64_t amount) {
        model::TradeCommission c;
        c.TradeID = trade;
        c.CommissionMode = model::CommissionMode(mode);
        c.PerformanceMode = model::CommissionPerformanceMode("actual");
        c.PerformanceAmount = performance;
        c.CommissionAmount = amount;
        c.SetAt = kMarch;
        c.SetByID = 1;
        EXPECT_TRUE(model::Insert(db(), c, base::SystemClock().Now()));
    }

    std::shared_ptr<repository::EmployeeRepository> employees_;
    std::shared_ptr<CommissionStatsService> stats_;
};

TEST_P(CommissionStatsServiceTest, AnEmptyRangeGivesTheFixedListsOfZeros) {
    const uint64_t idle = AddEmployee("闲人");
    // The flag asks for employees without trades as well. It changes the employee list alone: the
    // dates, the zero lists and the active count must be the same both times.
    for (bool all : {false, true}) {
        auto s = stats_->Summary({"", "", all}, kNow);
        ASSERT_TRUE(s) << s.error().Text();
        EXPECT_EQ(s->StartDate, "2026-03-02");
        EXPECT_EQ(s->EndDate, "2026-03-31");
        // The three statuses, and the four sale types below, appear in a fixed order even with no
        // trades behind them, so a caller can rely on their positions.
        EXPECT_EQ(s->Coverage, (std::vector<CommissionStatusStat>{{Entry("unset")}, {Entry("none")}, {Entry("set")}}));
        EXPECT_EQ(s->Composition,
                  (std::vector<CommissionTypeStat>{{TradeAction("consume")},
                                                   {TradeAction("times_card_consume")},
                                                   {TradeAction("recharge")},
                                                   {TradeAction("times_card_open")}}));
        EXPECT_EQ(s->Reversal, CommissionReversalStat{});
        EXPECT_EQ(s->NetCommission, 0);
        EXPECT_EQ(s->ActiveEmployeeCount, 1);
        ASSERT_EQ(s->Employees.size(), all ? 1u : 0u);
        if (all) {
            EXPECT_EQ(s->Employees[0].EmployeeID, idle);
            EXPECT_FALSE(s->Employees[0].HasData);
        }
    }
    auto reversed = stats_->Summary({"2026-03-02", "2026-03-01", false}, kNow);
    ASSERT_FALSE(reversed);
    EXPECT_TRUE(reversed.error().Is(ErrStatsRangeReversed));
}

// Four employees and one inactive: a positive net, a net of 0 from a share
// and its equal reversal, a negative net from a reversal whose sale lies
// before the range, and active and inactive employees without trades.
TEST_P(CommissionStatsServiceTest, SummaryMergesCoverageAndOrdersTheEmployees) {
    // Created first and so given the lowest ID, yet expected last: having trades in the range
    // counts before anything else in the order.
    const uint64_t idle = AddEmployee("甲闲");
    const uint64_t seller = AddEmployee("乙卖");
    const uint64_t evened = AddEmployee("丙平");
    const uint64_t reversed = AddEmployee("丁退");
    AddEmployee("戊离职", model::EmployeeStatus::kInactive);

    // The seller's net is this 500; the trade without a commission further down adds to the trade
    // count but not to the money.
    const uint64_t fixed = AddTrade("consume", kMarch + 24h, 500);
    AddCommission(fixed, "fixed", 500, 500);
    testing::InsertTradeEmployee(db(), fixed, seller, "乙卖", 10000, 500);
    const uint64_t ratio = AddTrade("recharge", kMarch + 48h, 2000);
    AddCommission(ratio, "ratio", 2000, 200);
    testing::InsertTradeEmployee(db(), ratio, evened, "丙平", 10000, 200);
    // Takes back the whole recharge: 200 and -200 leave this employee at a net of 0 but with data
    // in the range.
    const uint64_t refund = AddTrade("refund", kMarch + 72h, -2000);
    AddCommission(refund, "ratio", -2000, -200);
    testing::InsertTradeEmployee(db(), refund, evened, "丙平", 10000, -200);
    // No matching sale exists in the range, so nothing offsets the -100 and the employee ends
    // below zero.
    const uint64_t cancel = AddTrade("consume_cancel", kMarch + 96h, -100);
    AddCommission(cancel, "fixed", -100, -100);
    testing::InsertTradeEmployee(db(), cancel, reversed, "丁退", 10000, -100);
    // Attributed but without a commission row, so it counts as "unset". Its zero share still makes
    // it one of the seller's trades and fills the last figure of the unset coverage line.
    const uint64_t unset = AddTrade("consume", kMarch + 120h, 300);
    testing::InsertTradeEmployee(db(), unset, seller, "乙卖", 0, 0);

    auto s = stats_->Summary({"2026-03-01", "", true}, kNow);
    ASSERT_TRUE(s) << s.error().Text();
    // The positive side is 500 + 200 = 700. The reversals are stored as -200 and -100 but reported
    // as 300, which leaves a net of 400.
    EXPECT_EQ(s->PositiveCommission, 700);
    EXPECT_EQ(s->ReversalCommission, 300);
    EXPECT_EQ(s->NetCommission, 400);
    // Sales alone count here, 500 + 2000; the performance taken back, 2000 + 100, shows up in the
    // reversal figures instead.
    EXPECT_EQ(s->PerformanceAmount, 2500);
    EXPECT_EQ(s->RatioCount, 1);
    EXPECT_EQ(s->FixedCount, 1);
    EXPECT_EQ(s->EmployeeCount, 2) << "the evened employee nets 0";
    // The four active employees, with or without trades; the inactive one is left out here and,
    // having no trades, out of the list too.
    EXPECT_EQ(s->ActiveEmployeeCount, 4);
    EXPECT_EQ(s->Coverage, (std::vector<CommissionStatusStat>{
                               {Entry("unset"), 1, 300, 0, 0, 1}, {Entry("none")}, {Entry("set"), 2, 2500, 2500, 700, 0}}));
    EXPECT_EQ(s->Composition[0], (CommissionTypeStat{TradeAction("consume"), 1, 500, 500}));
    EXPECT_EQ(s->Composition[2], (CommissionTypeStat{TradeAction("recharge"), 1, 2000, 200}));
    EXPECT_EQ(s->Reversal, (CommissionReversalStat{2, 2, 300, 2100}));

    // Expected by net, highest first: 500, 0, -100, and then the employee without data. The flag
    // is compared as well, to tell the net of 0 from no trades at all.
    std::vector<std::pair<uint64_t, bool>> order;
    for (const auto& e : s->Employees) order.emplace_back(e.EmployeeID, e.HasData);
    EXPECT_EQ(order, (std::vector<std::pair<uint64_t, bool>>{
                         {seller, true}, {evened, true}, {reversed, true}, {idle, false}}));
    EXPECT_EQ(s->Employees[0].TradeCount, 2);
    EXPECT_EQ(s->Employees[3].EmployeeName, "甲闲");
}

TEST_P(CommissionStatsServiceTest, ASetCommissionWithoutEmployeesFailsTheCheck) {
    // Midnight on 2 March is the very start of the default range, so the empty request below still
    // finds this trade. The summary then has a net of 50 while the employee rows add up to 0.
    const uint64_t t = AddTrade("consume", kMarch + 24h, 500);
    AddCommission(t, "fixed", 500, 50);
    auto s = stats_->Summary({}, kNow);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().Is(ErrCommissionTotalsMismatch));
}

TEST_P(CommissionStatsServiceTest, PendingPageNamesMembersAndNormalisesPaging) {
    const uint64_t named = testing::InsertMember(db(), "13800000001", 0, "张三");
    const uint64_t blank = testing::InsertMember(db(), "13800000002", 0, "  ");
    const uint64_t gone = testing::InsertMember(db(), "13800000003", 0, "李四");
    // Deleted before the trade is added; the pending list must still show the name, together with
    // the deleted mark.
    testing::DeleteMember(db(), gone);
    const uint64_t worker = AddEmployee("阿一");
    const uint64_t helper = AddEmployee("阿二");
    const uint64_t first = AddTrade("consume", kMarch + 1h, 100, named);
    // The helper's row goes in first and carries a name that differs from the employee record. The
    // page must list the worker first and show the name kept on the row.
    testing::InsertTradeEmployee(db(), first, helper, "阿二旧名", 0, 0);
    testing::InsertTradeEmployee(db(), first, worker, "阿一", 0, 0);
    AddTrade("recharge", kMarch + 2h, 200, blank);
    AddTrade("times_card_open", kMarch + 3h, 300, gone);
    AddTrade("consume", kMarch + 4h, 400);
    // One transaction for the hundred filler trades. Failures leave the lambda as a Status,
    // because ASSERT cannot be used where a value is returned. With the four trades above the
    // range holds 104, more than the largest page.
    auto st = db().WithTx([&](platform::sql::Tx& tx) -> Status {
        for (int i = 0; i < 100; ++i) {
            Trade t;
            t.Type = TradeAction("consume");
            t.CashDelta = 1;
            TL_CHECK(model::Insert(tx, t, kMarch + 24h + std::chrono::minutes(i)));
        }
        return Ok();
    });
    ASSERT_TRUE(st) << st.error().Text();

    auto page = stats_->PendingPage({"2026-03-01", "", 0, 0, false}, kNow);
    ASSERT_TRUE(page) << page.error().Text();
    EXPECT_EQ(page->Total, 104);
    ASSERT_EQ(page->List.size(), 10u) << "page 1 of 10 when neither is given";
    // The oldest trade comes first, so the list follows the order in which the four named cases
    // were added, and the fillers from 2 March on come after them.
    EXPECT_EQ(page->List[0].MemberName, "张三");
    EXPECT_EQ(page->List[0].Employees,
              (std::vector<CommissionPendingEmployee>{{worker, "阿一"}, {helper, "阿二旧名"}}));
    EXPECT_EQ(page->List[1].MemberName, "13800000002") << "a blank nickname gives the phone";
    EXPECT_TRUE(page->List[1].Employees.empty());
    EXPECT_EQ(page->List[2].MemberName, "李四");
    EXPECT_TRUE(page->List[2].MemberDeleted);
    EXPECT_EQ(page->List[3].MemberName, "散客");
    EXPECT_FALSE(page->List[3].MemberDeleted);

    auto big = stats_->PendingPage({"2026-03-01", "", 1, 500, false}, kNow);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->List.size(), 100u) << "at most 100 a page";
    // A negative page number counts as page 1. The last flag keeps just the trades that have
    // employee rows, which leaves one of the 104, and Total follows the filter.
    auto attributed = stats_->PendingPage({"2026-03-01", "", -3, 10, true}, kNow);
    ASSERT_TRUE(attributed);
    EXPECT_EQ(attributed->Total, 1);
    ASSERT_EQ(attributed->List.size(), 1u);
    EXPECT_EQ(attributed->List[0].TradeID, first);
}

TEST_P(CommissionStatsServiceTest, EmployeeDetailMatchesTheSummaryRow) {
    const uint64_t e = AddEmployee("阿一");
    const uint64_t idle = AddEmployee("闲人");
    const uint64_t sale = AddTrade("consume", kMarch + 24h, 1000, testing::InsertMember(db(), "13800000001", 0, "张三"));
    AddCommission(sale, "ratio", 1000, 100);
    testing::InsertTradeEmployee(db(), sale, e, "阿一", 10000, 100);
    // No commission is set on this one. It must still appear in the detail, count in Total and
    // supply the last trade time.
    const uint64_t later = AddTrade("recharge", kMarch + 48h, 500);
    testing::InsertTradeEmployee(db(), later, e, "阿一", 0, 0);
    // Deleted after the trades were booked: neither the summary nor the detail may lose the
    // employee's figures because of it.
    ASSERT_TRUE(model::SoftDeleteByID<model::Employee>(db(), e, base::SystemClock().Now()));

    auto s = stats_->Summary({"2026-03-01", "", false}, kNow);
    // The list size is checked here because the comparison below reads the first row; the idle
    // employee is not in the list as the flag is false. The message looks at the error only when
    // there is one.
    ASSERT_TRUE(s && s->Employees.size() == 1) << (s ? "" : s.error().Text());
    auto d = stats_->EmployeeDetail({e, "2026-03-01", "", 0, 0}, kNow);
    ASSERT_TRUE(d) << d.error().Text();
    // Compares the whole row, so the two views cannot drift apart in a field without this failing.
    EXPECT_EQ(d->Employee, s->Employees[0]);
    EXPECT_TRUE(d->Employee.Deleted);
    EXPECT_EQ(d->Employee.LastTradeAt, kMarch + 48h);
    EXPECT_EQ(d->Total, 2);
    ASSERT_EQ(d->List.size(), 2u);
    EXPECT_EQ(d->List[0].TradeID, later) << "newest first";
    EXPECT_EQ(d->List[0].MemberName, "散客");
    EXPECT_EQ(d->List[1].MemberName, "张三");
    EXPECT_EQ(d->List[1].AllocatedPerformance, 1000);

    // An employee without trades is no error: name and status come from the employee record, and
    // the figures stay empty.
    auto none = stats_->EmployeeDetail({idle, "", "", 1, 10}, kNow);
    ASSERT_TRUE(none) << none.error().Text();
    EXPECT_FALSE(none->Employee.HasData);
    EXPECT_FALSE(none->Employee.LastTradeAt) << "no trade, no time";
    EXPECT_EQ(none->Employee.EmployeeName, "闲人");
    EXPECT_EQ(none->Employee.Status, "active");
    EXPECT_EQ(none->Total, 0);
    EXPECT_TRUE(none->List.empty());

    struct Refusal {
        uint64_t id;
        std::string start;
        // A reference is enough, as the errors are constants that live for the whole program.
        const Error& error;
    };
    // The ID is missing, unknown, or valid with a day that is not in the calendar. The last gives
    // the same error as a reversed range.
    for (const auto& r : {Refusal{0, "", ErrCommissionEmployeeIDRequired}, Refusal{idle + 100, "", ErrEmployeeNotFound},
                          Refusal{e, "2026-02-30", ErrStatsRangeReversed}}) {
        auto got = stats_->EmployeeDetail({r.id, r.start, "", 1, 10}, kNow);
        ASSERT_FALSE(got) << r.id;
        EXPECT_TRUE(got.error().Is(r.error)) << got.error().Text();
    }
}

TEST_P(CommissionStatsServiceTest, EmployeeDetailAllGivesTheNewest500) {
    const uint64_t e = AddEmployee("阿一");
    auto st = db().WithTx([&](platform::sql::Tx& tx) -> Status {
        // One trade more than the limit, a minute apart. Newest first, the 500 returned run from
        // minute 500 down to minute 1, and minute 0 drops off while Total still says 501.
        for (int i = 0; i < 501; ++i) {
            Trade t;
            t.Type = TradeAction("consume");
            t.CashDelta = 1;
            TL_CHECK(model::Insert(tx, t, kMarch + std::chrono::minutes(i)));
            model::TradeEmployee te;
            te.TradeID = t.ID;
            te.EmployeeID = e;
            te.EmployeeName = "阿一";
            TL_CHECK(model::Insert(tx, te, base::SystemClock().Now()));
        }
        return Ok();
    });
    ASSERT_TRUE(st) << st.error().Text();
    auto d = stats_->EmployeeDetailAll({e, "2026-03-01", ""}, kNow);
    ASSERT_TRUE(d) << d.error().Text();
    EXPECT_EQ(d->Total, 501);
    ASSERT_EQ(d->List.size(), 500u);
    EXPECT_EQ(d->List.front().CreatedAt, kMarch + std::chrono::minutes(500));
    EXPECT_EQ(d->List.back().CreatedAt, kMarch + std::chrono::minutes(1));
}

// Bills of the till with random attribution and commission, random refunds
// and cancels, and random later edits through the commission store: the
// employees' nets always add up to the positive minus the reversed
// commission, so the check never fires on data the program writes.
TEST_P(CommissionStatsServiceTest, EmployeeNetsAddUpOverGeneratedLedgers) {
    const std::vector<uint64_t> staff{AddEmployee("阿一"), AddEmployee("阿二"), AddEmployee("阿三"),
                                      AddEmployee("阿四")};
    // Both repositories take their time from this clock, so moving it decides when a bill, cancel
    // or refund is dated.
    base::FakeClock till{kMarch + 10h};
    auto bills = repository::NewBillRepository(tdb_.db, till);
    auto store = repository::NewTradeCommissionRepository(tdb_.db, till);
    const uint64_t item = testing::InsertItem(db(), "洗车", 100, 100);
    // A fixed seed and a plain remainder give the same ledger on any standard library, so a
    // failure can be repeated. The results of the standard distributions may differ between
    // libraries. pick(n) gives 0 to n - 1 and needs n above 0.
    std::mt19937 rng(20260316);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    // A random plan over a random set of employees: rows and a commission
    // (or none) as the planning would give them.
    auto plan = [&](int64_t actual) {
        std::vector<uint64_t> ids;
        // Each employee joins with a chance of one half, so the set may be empty.
        for (uint64_t id : staff) {
            if (pick(2) == 0) ids.push_back(id);
        }
        std::vector<int64_t> shares(ids.size(), 0);
        int64_t left = 10000;
        // Shares are in parts of 10000 and must add up to exactly that. With three employees,
        // drawing 3000 and then 5000 leaves 2000 for the last. The + 1 lets a draw take all that
        // is left and keeps pick's argument above 0 once nothing is.
        for (size_t i = 0; i + 1 < ids.size(); ++i) left -= shares[i] = pick(static_cast<int>(left) + 1);
        if (!ids.empty()) shares.back() = left;
        std::optional<model::TradeCommission> c;
        const int mode = pick(4);  // ratio, fixed, none, or attribution only
        // A ratio or fixed commission with nobody to receive it would break the very rule under
        // test, so that draw falls back to no commission. "None" pays nothing and is allowed
        // without employees.
        if (mode < 3 && !(mode < 2 && ids.empty())) {
            model::TradeCommission tc;
            tc.CommissionMode = model::CommissionMode(mode == 0 ? "ratio" : mode == 1 ? "fixed" : "none");
            tc.PerformanceMode = model::CommissionPerformanceMode("actual");
            tc.PerformanceAmount = actual;
            tc.CommissionRateBp = mode == 0 ? 1 + pick(10000) : 0;
            tc.CommissionAmount = mode == 0 ? model::ScaleByBp(actual, tc.CommissionRateBp)
                                  : mode == 1 ? 1 + pick(5000)
                                              : 0;
            c = tc;
        }
        // Under "none" or without a commission the employees stay attributed, but with share and
        // amount 0.
        const bool pays = c && c->CommissionMode != model::CommissionMode::kNone;
        auto amounts = model::SplitCommission(pays ? c->CommissionAmount : 0, ids, shares);
        std::vector<model::TradeEmployee> rows;
        for (size_t i = 0; i < ids.size(); ++i) {
            model::TradeEmployee te;
            te.EmployeeID = ids[i];
            te.EmployeeName = "员工";
            te.ShareBp = pays ? shares[i] : 0;
            te.CommissionAmount = pays ? amounts[i] : 0;
            rows.push_back(te);
        }
        return std::pair{rows, c};
    };

    std::vector<model::Bill> made;
    for (int i = 0; i < 40; ++i) {
        const int64_t price = 100 + pick(20000);
        auto [rows, commission] = plan(price);
        repository::BillCreateTx in;
        // Paid in full and in cash.
        in.TotalAmount = in.PaidAmount = in.CashPay = price;
        in.PayChannel = model::PayChannel(model::PayChannel::kCash);
        in.AdminID = 1;
        model::BillItem line;
        line.ConsumeItemID = item;
        line.ItemName = "洗车";
        line.UnitPrice = price;
        line.Quantity = 1;
        in.Items.push_back(line);
        for (const auto& r : rows) in.Employees.push_back({r.EmployeeID, r.EmployeeName, r.ShareBp, r.CommissionAmount});
        in.Commission = commission;
        // Twelve hours apart, the fortieth bill falls on 20 March at 22:00, so it and its reversal
        // an hour later stay within the range.
        till.Set(kMarch + 10h + std::chrono::hours(i * 12));
        auto bill = bills->CreateWithBalance(in);
        ASSERT_TRUE(bill) << bill.error().Text();
        made.push_back(*bill);
        till.Advance(1h);
        // About a quarter of the bills are cancelled and a quarter refunded, by anything from 1
        // fen to the full price; the rest stand.
        if (const int after = pick(4); after == 0) {
            ASSERT_TRUE(bills->CancelWithBalance({bill->ID, "测试", 1}));
        } else if (after == 1) {
            ASSERT_TRUE(bills->RefundWithBalance({bill->ID, 0, 1 + pick(static_cast<int>(price)), 1}));
        }
    }
    // Later edits of some sales' commission re-derive their reversals.
    for (int i = 0; i < 15; ++i) {
        // The same bill may be drawn again, and it may already be cancelled or refunded, which is
        // what puts the reversals to the test.
        const auto& bill = made[static_cast<size_t>(pick(static_cast<int>(made.size())))];
        // The type filter leaves out the bill's cancel or refund trades, so one sale must remain.
        auto sales = model::Select<Trade>(db(), "`bill_id` = ? AND `type` = 'consume'", {bill.ID});
        ASSERT_TRUE(sales && sales->size() == 1);
        auto [rows, commission] = plan(model::ActualAmount(sales->front()));
        ASSERT_TRUE(store->Save(&sales->front(), commission, rows, 1));
    }

    auto s = stats_->Summary({"2026-03-01", "", false}, kNow);
    // Success is already part of the proof, since Summary returns the mismatch error when the
    // totals disagree.
    ASSERT_TRUE(s) << s.error().Text();
    int64_t nets = 0;
    for (const auto& e : s->Employees) nets += e.NetCommission;
    EXPECT_EQ(nets, s->PositiveCommission - s->ReversalCommission);
    EXPECT_EQ(s->NetCommission, s->PositiveCommission - s->ReversalCommission);
    // Guards against an empty proof: without paid sales and reversals the sums above would agree
    // trivially.
    EXPECT_GT(s->PositiveCommission, 0);
    EXPECT_GT(s->ReversalCommission, 0);
}

// The tests take a parameter, so GoogleTest runs them only through this instantiation.
TL_INSTANTIATE_FOR_ENGINES(CommissionStatsServiceTest);

}  // namespace
}  // namespace tellam::service
