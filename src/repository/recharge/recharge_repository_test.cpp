/*
 * Runs the create and cancel transactions of the recharge repository against a migrated database
 * and compares the rows they leave behind: member, recharge, trades, points and gift grants. The
 * fixture supplies a settable clock, one sale item and small readers for stored rows.
 * Single-threaded cases pin exact figures, rollback and refusals. The threaded ones check that the
 * balances of concurrent transactions still add up, whatever order the threads ran in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/gift_grant.h"
#include "model/money.h"
#include "model/point_record.h"
#include "model/record_store.h"
#include "model/trade.h"
#include "repository/bill/bill_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/recharge/recharge_repository.h"
#include "testing/bill_rows.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/recharge_rows.h"
#include "testing/trade_rows.h"

namespace tellam::repository {
namespace {

using model::Recharge;
using model::TimePoint;
using model::Trade;
using namespace std::chrono_literals;

// A fixed local midnight, so that creation times and expiry dates can be compared exactly.
const TimePoint kDay = model::LocalMidnight(2026, 3, 10);

// Each test starts with the clock at 10:00 on kDay and one sale item; members and employees are
// inserted by the test itself.
class RechargeTxTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database repo_ stays null, and the insert below would have nothing to
        // write to.
        if (!Ready()) return;
        clock_.Set(kDay + 10h);
        repo_ = NewRechargeRepository(tdb_.db, clock_);
        item_ = testing::InsertItem(db(), "洗车", 4000, 3800);
    }

    platform::sql::DB& db() { return *tdb_.db; }
    // Reads deleted members too, because a test also checks the balance of a member it has
    // deleted.
    model::Member Member(uint64_t id) {
        return model::FindByID<model::Member>(db(), id, model::Scope::WithDeleted).value().value();
    }
    Recharge Stored(uint64_t id) { return model::FindByID<Recharge>(db(), id).value().value(); }
    // A wrong count is recorded as a failure but doesn't stop the test; the blank trade returned
    // for no rows keeps front() off an empty vector.
    Trade OnlyTrade(uint64_t recharge, std::string_view type) {
        auto rows = model::Select<Trade>(db(), "`recharge_id` = ? AND `type` = ?", {recharge, type}).value();
        EXPECT_EQ(rows.size(), 1u) << type << " trades of recharge " << recharge;
        return rows.empty() ? Trade{} : rows.front();
    }
    // Ordered by id, so tests can rely on awards coming before the revocations written later.
    std::vector<model::PointRecord> PointsOf(uint64_t recharge) {
        return model::Select<model::PointRecord>(db(), "`recharge_id` = ?", {recharge}, "ORDER BY `id`").value();
    }
    // Insert fills in the id that is returned. The row is stamped with the system clock, so its
    // times don't follow clock_.
    uint64_t Employee(std::string name) {
        model::Employee e;
        e.Name = std::move(name);
        EXPECT_TRUE(model::Insert(db(), e, base::SystemClock().Now()));
        return e.ID;
    }
    // For recharges that are expected to succeed. A failure is reported here and yields a blank
    // recharge with id 0, so later checks in the test may fail as a consequence.
    Recharge Create(const RechargeCreateTx& in) {
        auto r = repo_->CreateWithBalance(in);
        EXPECT_TRUE(r) << r.error().Text();
        return r ? *r : Recharge{};
    }

    // Declared before repo_ and therefore destroyed after it: the repository keeps only a
    // reference to this clock.
    base::FakeClock clock_;
    std::shared_ptr<RechargeRepository> repo_;
    uint64_t item_ = 0;
};

// Follows one recharge with every extra through all the tables it touches. The balance goes from
// -500 by 10000 paid plus 1000 gift to 10500.
TEST_P(RechargeTxTest, ARechargeWritesTheValueGrantsPointsAndItsTrade) {
    const uint64_t member = testing::InsertMemberWithBalance(db(), "13800000001", -500);
    const uint64_t fang = Employee("阿芳"), wang = Employee("小王");
    RechargeCreateTx in = testing::RechargeTx(member, 10000, 1000);
    in.PackID = 7;
    in.PayChannel = model::PayChannel("wechat");
    in.Remark = "开业活动";
    in.AdminID = 3;
    // The two shares add up to the whole recharge, 6000 + 4000 = 10000, and to the whole
    // commission, 600 + 400 = 1000.
    in.Employees = {{fang, "阿芳", 6000, 600}, {wang, "小王", 4000, 400}};
    in.Commission = testing::FixedCommission(10000, 1000);
    // Rule, points awarded and the amount they were computed from.
    in.Points = {{"recharge_at_par", 100, 10000}};
    // One grant with an expiry date and one without, to cover both forms of the optional.
    in.Gifts = {{item_, "洗车", 5, kDay + 30 * 24h}, {item_, "洗车", 2, std::nullopt}};

    const Recharge r = Create(in);
    EXPECT_EQ(r.Status, "normal");
    EXPECT_EQ(r.PreBalance, -500);
    EXPECT_EQ(r.PostBalance, 10500) << "a negative balance is recharged from where it stands";
    EXPECT_EQ(r.CreatedAt, clock_.Now());
    const Recharge stored = Stored(r.ID);
    EXPECT_EQ(stored.PackID, 7u);
    EXPECT_EQ(stored.RechargeAmt, 10000);
    EXPECT_EQ(stored.GiftAmt, 1000);
    EXPECT_EQ(stored.PayChannel, "wechat");
    EXPECT_EQ(stored.Remark, "开业活动");
    EXPECT_EQ(stored.AdminID, 3u);

    const model::Member m = Member(member);
    EXPECT_EQ(m.Balance, 10500);
    // The gift raises the balance but is totalled apart from the money paid.
    EXPECT_EQ(m.TotalRecharge, 10000);
    EXPECT_EQ(m.TotalGift, 1000);
    EXPECT_EQ(m.Points, 100);
    EXPECT_EQ(m.LastRechargeAt, std::optional<TimePoint>(clock_.Now()));

    const Trade t = OnlyTrade(r.ID, "recharge");
    EXPECT_EQ(t.MemberID, member);
    // The balance moves by paid plus gift, 10000 + 1000, while cash moves only by what was paid.
    EXPECT_EQ(t.BalanceDelta, 11000);
    EXPECT_EQ(t.CashDelta, 10000);
    EXPECT_EQ(t.CardDelta, 0);
    // The gift money shows up in GiftAmt and in the balance movement; the transaction leaves
    // GiftDelta at 0.
    EXPECT_EQ(t.GiftDelta, 0);
    EXPECT_EQ(t.PayChannel, "wechat");
    EXPECT_EQ(t.PreBalance, -500);
    EXPECT_EQ(t.PostBalance, 10500);
    EXPECT_EQ(t.RechargeAmt, std::optional<int64_t>(10000));
    EXPECT_EQ(t.GiftAmt, std::optional<int64_t>(1000));
    EXPECT_EQ(t.AdminID, 3u);
    EXPECT_FALSE(t.BillID);
    EXPECT_EQ(testing::TradePartsOf(db(), t.ID),
              (std::vector<testing::TradePart>{{fang, 6000, 600}, {wang, 4000, 400}}));
    const auto commission = testing::TradeCommissionOf(db(), t.ID);
    ASSERT_TRUE(commission);
    EXPECT_EQ(commission->CommissionAmount, 1000);
    EXPECT_EQ(commission->SetByID, 3u);

    const auto points = PointsOf(r.ID);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Type, "award");
    EXPECT_EQ(points[0].Delta, 100);
    EXPECT_EQ(points[0].BaseAmount, 10000);
    EXPECT_EQ(points[0].AdminID, 3u);

    // Id order matches the order of in.Gifts, so index 0 is the grant of five uses.
    auto grants = model::Select<model::GiftGrant>(db(), "`recharge_id` = ?", {r.ID}, "ORDER BY `id`").value();
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].TotalTimes, 5);
    EXPECT_EQ(grants[0].MemberID, member);
    EXPECT_EQ(grants[0].ExpireDate, std::optional<TimePoint>(kDay + 30 * 24h));
    EXPECT_EQ(grants[1].TotalTimes, 2);
    EXPECT_EQ(grants[1].AdminID, 3u);
}

// Empty lists and an absent commission must leave their tables without a row, not with rows of
// zeros.
TEST_P(RechargeTxTest, ARechargeWithoutExtrasWritesOnlyTheRechargeAndItsTrade) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    const Recharge r = Create(testing::RechargeTx(member, 99, 0));
    EXPECT_TRUE(PointsOf(r.ID).empty());
    EXPECT_EQ(Member(member).Points, 0);
    EXPECT_TRUE(testing::TradeEmployeesOf(db(), OnlyTrade(r.ID, "recharge").ID).empty());
    EXPECT_EQ(testing::CountRows(db(), "trade_commissions"), 0);
    EXPECT_EQ(testing::CountRows(db(), "gift_grants"), 0);
}

// Every refused recharge leaves the member, the ledger and the grants as
// they were.
TEST_P(RechargeTxTest, ARefusedRechargeWritesNothing) {
    // Paid and gift are summed first, 100 + 1 = 101, which is one more than this balance can still
    // take. The paid 100 alone would fit exactly.
    const uint64_t rich = testing::InsertMemberWithBalance(db(), "13800000001", INT64_MAX - 100);
    const uint64_t gone = testing::InsertMember(db(), "13800000002");
    testing::DeleteMember(db(), gone);
    const uint64_t plain = testing::InsertMember(db(), "13800000003");
    const uint64_t fang = Employee("阿芳");

    // Fails at the attribution step, after the balance, recharge, grant, points and trade have
    // been written. This is the case that proves the rollback covers them all.
    RechargeCreateTx twice = testing::RechargeTx(plain, 1000, 0);
    twice.Employees = {{fang, "阿芳", 0, 0}, {fang, "阿芳", 0, 0}};  // breaks the unique attribution index
    twice.Points = {{"recharge_at_par", 10, 1000}};
    twice.Gifts = {{item_, "洗车", 1, std::nullopt}};
    struct Case {
        const char* what;
        RechargeCreateTx in;
        const Error* want;  // null: any database error
    };
    const std::vector<Case> cases = {
        {"deleted member", testing::RechargeTx(gone, 1000, 0), &platform::sql::ErrRecordNotFound},
        {"missing member", testing::RechargeTx(999, 1000, 0), &platform::sql::ErrRecordNotFound},
        {"balance overflow", testing::RechargeTx(rich, 100, 1), &model::ErrAmountOutOfRange},
        {"late write fails", twice, nullptr},
    };
    for (const auto& c : cases) {
        auto r = repo_->CreateWithBalance(c.in);
        ASSERT_FALSE(r) << c.what;
        // The duplicate attribution surfaces as a database error whose kind isn't pinned, so only
        // the failure itself is checked there.
        if (c.want != nullptr) {
            EXPECT_TRUE(r.error().Is(*c.want)) << c.what << ": " << r.error().Text();
        }
    }
    // Counted after all the cases, so a row left by any one of them fails the test.
    for (const char* table : {"recharges", "trades", "trade_employees", "gift_grants", "point_records"}) {
        EXPECT_EQ(testing::CountRows(db(), table), 0) << table;
    }
    EXPECT_EQ(Member(rich).Balance, INT64_MAX - 100);
    EXPECT_EQ(Member(plain).Balance, 0);
    EXPECT_EQ(Member(plain).Points, 0);
    // The member's row is updated early in the transaction, so an unset time shows that this
    // update was undone as well.
    EXPECT_FALSE(Member(plain).LastRechargeAt);
}

// The member has already spent part of what the recharge gave, so taking everything back drives
// balance and points below zero: 3000 - 11000 = -8000 and 25 - 105 = -80.
TEST_P(RechargeTxTest, ACancelReversesEveryEffectWithoutAFloor) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    const uint64_t fang = Employee("阿芳"), wang = Employee("小王");
    RechargeCreateTx in = testing::RechargeTx(member, 10000, 1000);
    // The recharge keeps the empty channel as given; only the trade normalizes it, which the cash
    // check further down relies on.
    in.PayChannel = model::PayChannel("");
    in.Employees = {{wang, "小王", 4000, 400}, {fang, "阿芳", 6000, 600}};
    in.Commission = testing::FixedCommission(10000, 1000);
    in.Points = {{"recharge_at_par", 100, 10000}, {"z_bonus", 5, 10000}};
    in.Gifts = {{item_, "洗车", 5, std::nullopt}};
    const Recharge r = Create(in);
    // The member spends most of it: balance 3,000, 3 of 5 gift uses, 80 points.
    ASSERT_TRUE(db().Exec("UPDATE `members` SET `balance` = 3000, `points` = 25 WHERE `id` = ?", {member}));
    // The grant's id is needed to book three of its five uses on a bill before the cancel.
    const uint64_t grant = model::Select<model::GiftGrant>(db(), "`recharge_id` = ?", {r.ID}).value().at(0).ID;
    testing::InsertBillSpending(db(), member, grant, item_, 3);

    // Moves the clock so that the time of the cancel can be told from the time of the recharge.
    clock_.Advance(2h);
    auto cancelled = repo_->CancelWithBalance({r.ID, "顾客退款", 9});
    ASSERT_TRUE(cancelled) << cancelled.error().Text();
    EXPECT_TRUE(*cancelled);

    const model::Member m = Member(member);
    EXPECT_EQ(m.Balance, -8000);
    EXPECT_EQ(m.TotalRecharge, 0);
    EXPECT_EQ(m.TotalGift, 0);
    EXPECT_EQ(m.Points, 25 - 105);
    EXPECT_EQ(m.LastRechargeAt, std::nullopt) << "no recharge left standing";

    const Recharge stored = Stored(r.ID);
    EXPECT_EQ(stored.Status, "canceled");
    EXPECT_EQ(stored.CancelRemark, "顾客退款");
    EXPECT_EQ(stored.CancelAdminID, 9u);

    // The deltas change sign, but RechargeAmt and GiftAmt keep the positive figures of the
    // recharge being cancelled.
    const Trade t = OnlyTrade(r.ID, "recharge_cancel");
    EXPECT_EQ(t.PreBalance, 3000);
    EXPECT_EQ(t.PostBalance, -8000);
    EXPECT_EQ(t.BalanceDelta, -11000);
    EXPECT_EQ(t.CashDelta, -10000);
    EXPECT_EQ(t.RechargeAmt, std::optional<int64_t>(10000));
    EXPECT_EQ(t.GiftAmt, std::optional<int64_t>(1000));
    EXPECT_EQ(t.PayChannel, "cash") << "an empty channel is cash";
    EXPECT_EQ(t.AdminID, 9u);
    EXPECT_EQ(t.CreatedAt, clock_.Now());
    // Sorted by employee, since the rows were entered in the other order. Each share keeps its
    // amount of 6000 or 4000, and only the commission is negated.
    EXPECT_EQ(testing::TradePartsOf(db(), t.ID, testing::RowOrder::ByEmployee),
              (std::vector<testing::TradePart>{{fang, 6000, -600}, {wang, 4000, -400}}));
    ASSERT_TRUE(testing::TradeCommissionOf(db(), t.ID));
    EXPECT_EQ(testing::TradeCommissionOf(db(), t.ID)->CommissionAmount, -1000);

    const auto points = PointsOf(r.ID);
    // Two awards followed by their two revocations, which are written in award order. The running
    // balance therefore goes 25, -75, -80.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[2].Type, "award_revoke");
    EXPECT_EQ(points[2].Rule, "recharge_at_par");
    EXPECT_EQ(points[2].Delta, -100);
    EXPECT_EQ(points[2].BaseAmount, 10000);
    EXPECT_EQ(points[2].PointsPre, 25);
    EXPECT_EQ(points[2].PointsPost, -75);
    EXPECT_EQ(points[3].Rule, "z_bonus");
    EXPECT_EQ(points[3].PointsPost, -80);

    const auto grants = NewGiftGrantRepository(tdb_.db, clock_)->ListByRechargeID(r.ID).value();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].Status, "canceled");
    EXPECT_EQ(grants[0].UsedTimes, 3) << "spent uses stay with their bill";
    // The two unused uses are gone too: a cancelled grant has nothing left to spend.
    EXPECT_EQ(grants[0].RemainingTimes, 0);
    EXPECT_EQ(grants[0].CanceledAt, std::optional<TimePoint>(clock_.Now()));
    EXPECT_EQ(grants[0].CancelAdminID, 9u);
}

// Three recharges an hour apart, so creation time alone decides which is newest. Cancelling the
// middle one must keep the third's time; cancelling the third must skip the cancelled second and
// fall back to the first.
TEST_P(RechargeTxTest, ACancelMovesLastRechargeBackToTheNewestStanding) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    const Recharge first = Create(testing::RechargeTx(member, 1000, 0));
    clock_.Advance(1h);
    const Recharge second = Create(testing::RechargeTx(member, 2000, 0));
    clock_.Advance(1h);
    const Recharge third = Create(testing::RechargeTx(member, 3000, 0));

    ASSERT_TRUE(repo_->CancelWithBalance({second.ID, "", 1}).value());
    EXPECT_EQ(Member(member).LastRechargeAt, std::optional<TimePoint>(third.CreatedAt)) << "an older one changes nothing";
    ASSERT_TRUE(repo_->CancelWithBalance({third.ID, "", 1}).value());
    EXPECT_EQ(Member(member).LastRechargeAt, std::optional<TimePoint>(first.CreatedAt));
    // 1000 + 2000 + 3000 less the two cancelled amounts leaves the first recharge's 1000.
    EXPECT_EQ(Member(member).Balance, 1000);
    EXPECT_EQ(Member(member).TotalRecharge, 1000);
}

// The cancel copies attribution from the recharge's own trade. With that trade deleted there is
// nothing to copy, and the cancel must still succeed and write its own trade.
TEST_P(RechargeTxTest, ACancelWithoutASourceTradeIsWrittenWithoutAttribution) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    const uint64_t seeded = testing::InsertRecharge(db(), member, 5000, kDay + 8h);
    ASSERT_TRUE(db().Exec("DELETE FROM `trades` WHERE `recharge_id` = ?", {seeded}));
    ASSERT_TRUE(repo_->CancelWithBalance({seeded, "", 1}).value());
    EXPECT_TRUE(testing::TradeEmployeesOf(db(), OnlyTrade(seeded, "recharge_cancel").ID).empty());
    EXPECT_EQ(testing::CountRows(db(), "trade_commissions"), 0);
}

// Covers three refusals with different answers: false for a recharge already cancelled,
// ErrMemberNotFound when the member is deleted, and ErrRecordNotFound when the recharge doesn't
// exist.
TEST_P(RechargeTxTest, ARechargeNoLongerNormalOrWithoutItsMemberIsLeftAsItWas) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    const Recharge done = Create(testing::RechargeTx(member, 1000, 0));
    ASSERT_TRUE(repo_->CancelWithBalance({done.ID, "第一次", 1}).value());
    const uint64_t orphanOwner = testing::InsertMember(db(), "13800000002");
    const Recharge orphan = Create(testing::RechargeTx(orphanOwner, 2000, 500));
    testing::DeleteMember(db(), orphanOwner);
    // Taken after the setup, which wrote trades of its own; the same count at the end shows that
    // no refused cancel added one.
    const int64_t trades = testing::CountRows(db(), "trades");

    auto again = repo_->CancelWithBalance({done.ID, "又一次", 2});
    ASSERT_TRUE(again) << again.error().Text();
    EXPECT_FALSE(*again);
    // Remark and operator of the first cancel must survive the second attempt.
    EXPECT_EQ(Stored(done.ID).CancelRemark, "第一次");
    EXPECT_EQ(Stored(done.ID).CancelAdminID, 1u);

    auto noMember = repo_->CancelWithBalance({orphan.ID, "", 2});
    ASSERT_FALSE(noMember);
    EXPECT_TRUE(noMember.error().Is(ErrMemberNotFound)) << noMember.error().Text();
    // The member is locked before the status is changed, so the failed lookup leaves the recharge
    // as it stood, with its 2000 + 500 still on the deleted member's balance.
    EXPECT_EQ(Stored(orphan.ID).Status, "normal");
    EXPECT_EQ(Member(orphanOwner).Balance, 2500);

    auto missing = repo_->CancelWithBalance({999, "", 2});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().Is(platform::sql::ErrRecordNotFound));
    EXPECT_EQ(testing::CountRows(db(), "trades"), trades);
    // The first cancel brought the balance back to 0; a repeated one would have made it -1000.
    EXPECT_EQ(Member(member).Balance, 0);
}

// Recharges and balance checkouts of one member from many threads: every
// one sees the balance the one before left, so the trades chain up.
TEST_P(RechargeTxTest, ConcurrentRechargesAndCheckoutsOfOneMemberChainTheirBalances) {
    const uint64_t member = testing::InsertMemberWithBalance(db(), "13800000001", 0);
    // Gives the member 3000 to start with, enough for one checkout before any recharge lands. It
    // also adds one recharge and one trade, which the counts below allow for.
    testing::InsertRecharge(db(), member, 3000, kDay);
    auto bills = NewBillRepository(tdb_.db, clock_);
    // Every fifth thread of twenty, and the one after it, recharges.
    constexpr int kRecharges = 8, kCheckouts = 12;
    // Counted from many threads, hence atomic.
    std::atomic<int> paid{0}, short_{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRecharges + kCheckouts; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            // True for 0, 1, 5, 6, 10, 11, 15 and 16, eight of the twenty threads. This must stay
            // in step with kRecharges.
            if (i % 5 < 2) {
                auto r = repo_->CreateWithBalance(testing::RechargeTx(member, 1000, 500));
                EXPECT_TRUE(r) << r.error().LogText();
                return;
            }
            BillCreateTx sale;
            sale.MemberID = member;
            // Paid in full from the balance, so each successful sale takes exactly 2000 from it.
            sale.TotalAmount = sale.PaidAmount = sale.BalancePay = 2000;
            sale.PayChannel = model::PayChannel("cash");
            sale.AdminID = 1;
            model::BillItem line;
            line.ConsumeItemID = item_;
            line.ItemName = "洗车";
            line.UnitPrice = 2000;
            line.PriceType = model::PriceType(model::PriceType::kMember);
            line.Quantity = 1;
            sale.Items.push_back(line);
            auto bill = bills->CreateWithBalance(sale);
            // Running short is a legitimate outcome that depends on thread order. Any other error
            // is a failure.
            if (bill) {
                ++paid;
            } else if (bill.error().Is(ErrInsufficientBalance)) {
                ++short_;
            } else {
                ADD_FAILURE() << bill.error().LogText();
            }
        });
    }
    for (auto& t : threads) t.join();

    // Leaves out the recharge seeded before the threads started.
    const int recharges = static_cast<int>(testing::CountRows(db(), "recharges")) - 1;
    ASSERT_EQ(recharges, kRecharges);
    EXPECT_EQ(paid.load() + short_.load(), kCheckouts);
    const model::Member m = Member(member);
    // The number of paid sales varies from run to run, so the expected balance is built from it.
    // The money put in is 3000 + 8 * 1500 = 15000, enough for at most seven sales of 2000.
    EXPECT_EQ(m.Balance, 3000 + kRecharges * 1500 - paid.load() * 2000);
    EXPECT_GE(m.Balance, 0);
    EXPECT_EQ(m.TotalRecharge, 3000 + kRecharges * 1000);
    EXPECT_EQ(m.TotalGift, kRecharges * 500);
    const auto trades = model::Select<Trade>(db(), "`member_id` = ?", {member}, "ORDER BY `id`").value();
    // The seeded trade, one for each recharge and one for each paid sale; a sale refused for lack
    // of balance must leave none.
    ASSERT_EQ(trades.size(), static_cast<size_t>(1 + kRecharges + paid.load()));
    // Starts at the second trade, as each is compared with the one before it. A lost update would
    // show as a PreBalance that differs from the previous PostBalance.
    for (size_t i = 1; i < trades.size(); ++i) {
        EXPECT_EQ(trades[i].PreBalance, trades[i - 1].PostBalance) << "trade " << trades[i].ID;
        EXPECT_EQ(trades[i].PostBalance - trades[i].PreBalance, trades[i].BalanceDelta) << "trade " << trades[i].ID;
    }
    EXPECT_EQ(trades.back().PostBalance, m.Balance);
}

// The first cancel to get through finds the recharge normal and reverses it; the others then read
// the cancelled status and return false without an error.
TEST_P(RechargeTxTest, OfConcurrentCancelsOfOneRechargeExactlyOneWrites) {
    const uint64_t member = testing::InsertMember(db(), "13800000001");
    RechargeCreateTx in = testing::RechargeTx(member, 5000, 1000);
    in.Points = {{"recharge_at_par", 50, 5000}};
    const Recharge r = Create(in);
    constexpr int kThreads = 8;
    std::atomic<int> wrote{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread uses its own operator id, from 1 to 8.
            auto out = repo_->CancelWithBalance({r.ID, "并发", static_cast<uint64_t>(i + 1)});
            if (!out) {
                ADD_FAILURE() << out.error().LogText();
            } else if (*out) {
                ++wrote;
            } else {
                ++refused;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrote.load(), 1);
    EXPECT_EQ(refused.load(), kThreads - 1);
    // Called for its built-in check that exactly one cancel trade exists; the returned trade isn't
    // needed.
    OnlyTrade(r.ID, "recharge_cancel");
    // The award and a single revocation.
    EXPECT_EQ(PointsOf(r.ID).size(), 2u);
    const model::Member m = Member(member);
    // Reversed once, 6000 - 6000 = 0; a second reversal would leave -6000.
    EXPECT_EQ(m.Balance, 0);
    EXPECT_EQ(m.Points, 0);
    EXPECT_EQ(m.TotalGift, 0);
}

// TEST_P cases run only once the suite is instantiated, so without this line none of the tests
// above would execute.
TL_INSTANTIATE_FOR_ENGINES(RechargeTxTest);

}  // namespace
}  // namespace tellam::repository
