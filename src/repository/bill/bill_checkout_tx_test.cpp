/*
 * Drives balance and count-card checkouts through BillRepository against a migrated database, then
 * reads the stored rows back to see what was committed. The fixture gives a test an item, a member
 * holding 50,000 and a repository on a fake clock; small builders shape consistent checkout
 * requests, which a test then bends to reach one refusal or one race. The threaded tests compare
 * how many checkouts succeeded with the balance or uses left in the tables, so a lost update shows
 * as a wrong number. The last line of the namespace runs the cases per database engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "model/dates.h"
#include "model/pending_order.h"
#include "model/record_store.h"
#include "model/timed_service.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "repository/bill/bill_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/locks.h"
#include "testing/gift_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/timed_services_fake.h"
#include "testing/times_card_rows.h"

namespace tellam::repository {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;

// A clock that moves on by a second at every read, so that rows stamped
// with one instant prove the transaction read it once.
class TickingClock final : public base::Clock {
public:
    explicit TickingClock(TimePoint start) : ticks_(start.time_since_epoch().count()) {}
    TimePoint Now() const override {
        // fetch_add hands back the value before the addition, so the first read gives the start
        // itself, the second a second later. The step is converted to the clock's own tick unit
        // because the counter holds raw ticks.
        return TimePoint(TimePoint::duration(ticks_.fetch_add(std::chrono::duration_cast<TimePoint::duration>(1s).count())));
    }

private:
    // Mutable because Now() is const yet has to advance the counter.
    mutable std::atomic<TimePoint::rep> ticks_;
};

// Holds what the checkouts share: one repository, one item and one member with 50,000. A test that
// needs another clock, balance or database handle builds its own beside these.
class CheckoutTxTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Without a ready database nothing is inserted: repo_ stays null and both ids stay 0.
        if (!Ready()) return;
        repo_ = NewBillRepository(tdb_.db, clock_);
        item_ = testing::InsertItem(*tdb_.db, "洗车", 4000, 3800);
        member_ = AddMember("13800000001", 50000);
    }

    uint64_t AddMember(std::string phone, int64_t balance) {
        return testing::InsertMemberWithBalance(*tdb_.db, std::move(phone), balance);
    }
    model::Member Member(uint64_t id) { return testing::StoredMember(*tdb_.db, id); }
    int64_t Count(const char* table) { return testing::CountRows(*tdb_.db, table); }

    // A checkout of one line of `paid` fen, `cash` of it from outside.
    BillCreateTx Sale(uint64_t member, int64_t paid, int64_t cash) {
        BillCreateTx in;
        in.MemberID = member;
        in.TotalAmount = in.PaidAmount = paid;
        // The balance part is derived from the other two, which keeps PaidAmount - BalancePay ==
        // CashPay, the figures check CreateWithBalance makes first. Sale(m, 8000, 3000) takes
        // 5,000 from the balance.
        in.BalancePay = paid - cash;
        in.CashPay = cash;
        in.PayChannel = model::PayChannel(cash > 0 ? "wechat" : "cash");
        in.AdminID = 1;
        model::BillItem line;
        line.ConsumeItemID = item_;
        line.ItemName = "洗车";
        // The line costs the whole of `paid`, whatever price the item row holds; the checkout
        // stores the line as it is given.
        line.UnitPrice = paid;
        line.PriceType = model::PriceType(model::PriceType::kMember);
        line.Quantity = 1;
        in.Items.push_back(line);
        return in;
    }

    // A count-card checkout of `uses` uses of the item at 1,000 fen each.
    BillTimesCardCreateTx CardUse(uint64_t card, int64_t uses) {
        BillTimesCardCreateTx in;
        in.MemberID = member_;
        in.TimesCardID = card;
        in.ConsumeItemID = item_;
        in.UseCount = uses;
        in.TotalAmount = 1000 * uses;
        in.AdminID = 1;
        in.Item.ConsumeItemID = item_;
        in.Item.ItemName = "洗车";
        in.Item.UnitPrice = 1000;
        in.Item.PriceType = model::PriceType(model::PriceType::kMember);
        // Has to equal UseCount, or CreateWithTimesCard refuses the figures before it opens a
        // transaction.
        in.Item.Quantity = uses;
        return in;
    }

    // A card of the member, from March 1st unless the row says otherwise.
    uint64_t AddCard(testing::TimesCardRow row) {
        row.Of(member_);
        // A default TimePoint in the row means the test gave no start. March 1st lies before the
        // fake clock's March 10th, so such a card has begun.
        if (row.StartDate == TimePoint{}) row.From(LocalMidnight(2026, 3, 1));
        return testing::InsertTimesCard(*tdb_.db, row);
    }

    // A bill of the card created at `at` with one line of `uses`.
    uint64_t AddCardBill(uint64_t card, int64_t uses, TimePoint at,
                         std::string_view status = model::BillStatus::kNormal) {
        // Inserted directly instead of through a checkout, so that a test can pick the creation
        // time and status, which a checkout takes from its clock and sets to normal.
        return testing::InsertTimesCardBill(*tdb_.db, member_, card, at, {uses}, status, item_);
    }

    base::FakeClock clock_{LocalMidnight(2026, 3, 10) + 15h};
    std::shared_ptr<BillRepository> repo_;
    uint64_t item_ = 0, member_ = 0;
};

TEST_P(CheckoutTxTest, ABalanceCheckoutWritesEveryRowAtTheOneInstantItRead) {
    // Only the checkout under test uses this clock; the held order and the later reads go through
    // repo_ and the fake one. A second clock read inside the transaction would stamp some row at
    // least a second off and break an equality below.
    TickingClock ticking(LocalMidnight(2026, 3, 10) + 15h);
    auto repo = NewBillRepository(tdb_.db, ticking);
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, member_, 4560);
    model::PendingOrder held;
    ASSERT_TRUE(repo_->CreatePendingOrder(held));

    BillCreateTx in = Sale(member_, 8000, 3000);
    // The two lines add up to the amount paid: 3,440 for the wash and 4,560 for the timed service
    // make 8,000.
    in.Items.front().UnitPrice = 3440;
    model::BillItem timed;
    timed.ItemName = "台球";
    timed.UnitPrice = 4560;
    timed.PriceType = model::PriceType(model::PriceType::kTimed);
    timed.SourceType = model::BillItemSource(model::BillItemSource::kTimedService);
    timed.SourceID = service;
    in.Items.push_back(timed);
    // The amount must equal the service's frozen one, since SettleTimedService matches on it and
    // aborts the checkout when no row changes.
    in.TimedServices = {{service, 4560}};
    in.PendingOrderID = held.ID;
    in.Employees = {{7, "小王", 6000, 180}, {9, "小李", 4000, 120}};
    model::TradeCommission commission;
    commission.CommissionMode = model::CommissionMode(model::CommissionMode::kFixed);
    commission.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    commission.PerformanceAmount = 8000;
    commission.CommissionAmount = 300;
    in.Commission = commission;

    auto bill = repo->CreateWithBalance(in);
    ASSERT_TRUE(bill) << bill.error().Text();
    // The returned bill's instant is the reference that the line, member, service, trade and
    // commission rows are compared with.
    const TimePoint now = bill->CreatedAt;
    EXPECT_EQ(bill->PreBalance, 50000);
    // 50,000 less the balance part of 8,000 - 3,000 = 5,000; the 3,000 from outside leaves the
    // balance alone.
    EXPECT_EQ(bill->PostBalance, 45000);
    ASSERT_EQ(bill->Items.size(), 2u);
    // The request's lines carry no ids, so a nonzero one shows that the returned bill holds the
    // lines as inserted.
    for (const auto& line : bill->Items) EXPECT_NE(line.ID, 0u);

    auto stored = repo_->FindByID(bill->ID);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->CreatedAt, now);
    EXPECT_EQ((*stored)->Status, model::BillStatus::kNormal);
    EXPECT_EQ((*stored)->CashPay, 3000);
    EXPECT_EQ((*stored)->PayChannel, "wechat");
    for (const auto& line : (*stored)->Items) EXPECT_EQ(line.CreatedAt, now) << line.ItemName;

    const model::Member m = Member(member_);
    EXPECT_EQ(m.Balance, 45000);
    EXPECT_EQ(m.LastConsumeAt, now);

    auto s = model::FindByID<model::TimedService>(*tdb_.db, service);
    ASSERT_TRUE(s && *s);
    EXPECT_EQ((*s)->SettleStatus, model::TimedSettleStatus::kSettled);
    EXPECT_EQ((*s)->BillID, bill->ID);
    EXPECT_EQ((*s)->SettleAmount, 4560);
    EXPECT_EQ((*s)->UpdatedAt, now);

    auto trades = model::Select<model::Trade>(*tdb_.db, "`bill_id` = ?", {bill->ID});
    ASSERT_TRUE(trades);
    ASSERT_EQ(trades->size(), 1u);
    const model::Trade& t = trades->front();
    EXPECT_EQ(t.Type, model::TradeAction::kConsume);
    // Seen from the member's balance, hence negative, while the outside money is recorded as a
    // positive delta.
    EXPECT_EQ(t.BalanceDelta, -5000);
    EXPECT_EQ(t.CashDelta, 3000);
    EXPECT_EQ(t.PreBalance, 50000);
    EXPECT_EQ(t.PostBalance, 45000);
    EXPECT_EQ(t.PayChannel, "wechat");
    EXPECT_EQ(t.CreatedAt, now);
    // Ordered by employee so that index 0 is employee 7 and index 1 is employee 9.
    auto staff = model::Select<model::TradeEmployee>(*tdb_.db, "`trade_id` = ?", {t.ID}, "ORDER BY `employee_id`");
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->size(), 2u);
    EXPECT_EQ((*staff)[0].CommissionAmount, 180);
    EXPECT_EQ((*staff)[1].EmployeeName, "小李");
    auto planned = model::Select<model::TradeCommission>(*tdb_.db, "`trade_id` = ?", {t.ID});
    ASSERT_TRUE(planned);
    ASSERT_EQ(planned->size(), 1u);
    EXPECT_EQ(planned->front().CommissionAmount, 300);
    EXPECT_EQ(planned->front().SetAt, now);

    auto order = repo_->FindPendingOrderByID(held.ID);
    ASSERT_TRUE(order);
    // Completing the held order is the checkout's last write, in the same transaction as the bill
    // it points to.
    EXPECT_EQ(order->Status, model::PendingOrderStatus::kCompleted);
    EXPECT_EQ(order->CompletedBillID, bill->ID);
}

TEST_P(CheckoutTxTest, ARefusedCheckoutLeavesNothingBehindAndReleasesTheLocks) {
    const uint64_t settledElsewhere = testing::InsertEndedTimedService(*tdb_.db, member_, 4560);
    // Marks the service as settled by some other bill, so the update that asks for an unsettled
    // one matches no row.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `timed_services` SET `settle_status` = ?, `bill_id` = 99 WHERE `id` = ?",
                              {model::TimedSettleStatus::kSettled, settledElsewhere}));
    // Frozen at 3,000 while its case below asks to settle 4,560.
    const uint64_t reopenedAtAnotherAmount = testing::InsertEndedTimedService(*tdb_.db, member_, 3000);
    model::PendingOrder gone;
    ASSERT_TRUE(repo_->CreatePendingOrder(gone));
    ASSERT_TRUE(repo_->CancelPendingOrder(gone.ID, 1));
    const uint64_t grant = testing::InsertGrant(*tdb_.db, member_, item_, 3, std::nullopt, LocalMidnight(2026, 1, 1));
    const uint64_t poor = AddMember("13800000002", 5000);
    // Even a balance part of 0 is refused here, because -200 < 0.
    const uint64_t negative = AddMember("13800000003", -200);

    // The line's unit price is 4,000, so `allocTimes` uses are worth 4,000 each. The three cases
    // vary one figure at a time: gift(2, 1, 4000) has the right value but one use too few, gift(1,
    // 1, 3999) is one fen short, and gift(4, 4, 16000) adds up and fails only on the grant's 3
    // uses.
    auto gift = [&](int64_t lineTimes, int64_t allocTimes, int64_t deduct) {
        BillCreateTx in = Sale(member_, 4000, 0);
        in.Items.front().GiftTimes = lineTimes;
        in.GiftAllocations = {{0, grant, item_, allocTimes}};
        in.GiftDeductAmt = deduct;
        return in;
    };
    struct Case {
        const char* name;
        BillCreateTx in;
        // A reference, so the error a case names must outlive the table; a temporary would dangle.
        const Error& want;
    };
    // The cases stop at different depths. A short balance or a bad allocation fails before the
    // bill is inserted, a service conflict after the bill and its lines, and the held order after
    // the trade as well, so the later ones depend on the rollback.
    const std::vector<Case> cases = {
        {"balance 5,000 below the part of 5,001", Sale(poor, 8000, 2999), ErrInsufficientBalance},
        {"a negative balance with nothing to deduct", Sale(negative, 8000, 8000), ErrInsufficientBalance},
        {"a service settled by another bill",
         [&] {
             auto in = Sale(member_, 4560, 0);
             in.TimedServices = {{settledElsewhere, 4560}};
             return in;
         }(),
         ErrTimedSettleConflict},
        {"a service whose frozen amount changed",
         [&] {
             auto in = Sale(member_, 4560, 0);
             in.TimedServices = {{reopenedAtAnotherAmount, 4560}};
             return in;
         }(),
         ErrTimedSettleConflict},
        {"a held order cancelled meanwhile",
         [&] {
             auto in = Sale(member_, 4000, 0);
             in.PendingOrderID = gone.ID;
             return in;
         }(),
         ErrPendingOrderGone},
        {"uses not matching the line", gift(2, 1, 4000), ErrGiftGrantUnavailable},
        {"a value not matching the deduction", gift(1, 1, 3999), ErrGiftGrantUnavailable},
        {"more uses than the grant has left", gift(4, 4, 16000), ErrGiftTimesShort},
        {"a member deleted meanwhile", Sale(999, 1000, 0), platform::sql::ErrRecordNotFound},
    };
    for (const auto& c : cases) {
        const int64_t bills = Count("bills"), lines = Count("bill_items"), trades = Count("trades");
        // Member 999 does not exist, so there is no stored balance to read; the 0 is not compared.
        const int64_t balance = c.in.MemberID == 999 ? 0 : Member(c.in.MemberID).Balance;
        auto bill = repo_->CreateWithBalance(c.in);
        ASSERT_FALSE(bill) << c.name;
        EXPECT_TRUE(bill.error().Is(c.want)) << c.name << ": " << bill.error().Text();
        EXPECT_EQ(Count("bills"), bills) << c.name;
        EXPECT_EQ(Count("bill_items"), lines) << c.name;
        EXPECT_EQ(Count("trades"), trades) << c.name;
        // Compared with zero instead of a count taken before, because no checkout in this test
        // succeeds.
        EXPECT_EQ(Count("bill_item_gifts"), 0) << c.name;
        if (c.in.MemberID != 999) {
            EXPECT_EQ(Member(c.in.MemberID).Balance, balance) << c.name;
        }
        // The visit time is written together with the balance, so it has to be rolled back too.
        // For the missing member the fixture's own stands in.
        EXPECT_FALSE(Member(c.in.MemberID == 999 ? member_ : c.in.MemberID).LastConsumeAt) << c.name;
        // try_to_lock reports a lock left held instead of hanging the test. Both guards end with
        // the round, before the next checkout may need the mutexes.
        std::unique_lock timed(TimedSettleMu(), std::try_to_lock);
        std::unique_lock gifts(GiftGrantMu(), std::try_to_lock);
        EXPECT_TRUE(timed.owns_lock() && gifts.owns_lock()) << c.name;
    }
    auto order = repo_->FindPendingOrderByID(gone.ID);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Status, model::PendingOrderStatus::kCanceled);
}

TEST_P(CheckoutTxTest, ConcurrentCheckoutsNeverTakeTheBalanceBelowZero) {
    const uint64_t member = AddMember("13800000009", 10000);
    constexpr int kThreads = 16;
    std::atomic<int> ok{0}, short_{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // Each checkout takes 1,500 - 500 = 1,000 from the balance, so 10,000 pays for exactly
            // ten of the sixteen and the other six are refused.
            auto bill = repo_->CreateWithBalance(Sale(member, 1500, 500));
            if (bill) {
                ++ok;
            } else if (bill.error().Is(ErrInsufficientBalance)) {
                ++short_;
            } else {
                ++other;
                ADD_FAILURE() << bill.error().LogText();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 10);
    EXPECT_EQ(short_.load(), kThreads - 10);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(Member(member).Balance, 0);
    auto sum = tdb_.db->QueryRow("SELECT COALESCE(SUM(`balance_delta`), 0) FROM `trades` WHERE `member_id` = ?",
                                 {member});
    ASSERT_TRUE(sum && *sum);
    // The trades must explain the balance: the opening 10,000 plus ten deltas of -1,000 gives 0.
    EXPECT_EQ(10000 + (*sum)->Get<int64_t>(0), Member(member).Balance);
}

// Card uses copy the balance onto their trade while balance checkouts of the
// same member change it: read in id order, every trade must start from the
// balance the one before it left.
TEST_P(CheckoutTxTest, CardUsesBesideBalanceCheckoutsCarryTheBalanceAsItStands) {
    // Far more uses than the 36 taken below, so no card use is refused for want of them.
    const uint64_t card = AddCard(testing::TimesCardRow().Uses(1000));
    constexpr int kThreads = 6, kRounds = 12;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int r = 0; r < kRounds; ++r) {
                // Threads 0, 2 and 4 pay from the balance; 1, 3 and 5 use the card.
                if (i % 2 == 0) {
                    auto bill = repo_->CreateWithBalance(Sale(member_, 100, 0));
                    if (!bill) ADD_FAILURE() << bill.error().LogText();
                } else {
                    auto bill = repo_->CreateWithTimesCard(CardUse(card, 1));
                    if (!bill) ADD_FAILURE() << bill.error().LogText();
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    auto rows = tdb_.db->Query(
        "SELECT `id`, `pre_balance`, `post_balance` FROM `trades` WHERE `member_id` = ? ORDER BY `id`", {member_});
    ASSERT_TRUE(rows) << rows.error().Text();
    ASSERT_EQ(rows->rows.size(), static_cast<size_t>(kThreads * kRounds));
    int64_t balance = 50000;
    for (const auto& row : rows->rows) {
        // Both kinds of checkout lock the member's row before inserting their trade, so ids rise
        // in the order the balance changed. A card use that copied an older balance would break
        // the chain at its row.
        EXPECT_EQ(row.Get<int64_t>(1), balance) << "trade " << row.Get<uint64_t>(0);
        balance = row.Get<int64_t>(2);
    }
    EXPECT_EQ(balance, Member(member_).Balance);
    // Only the balance checkouts cost money: 50,000 - 100 × 3 × 12 = 46,400.
    EXPECT_EQ(balance, 50000 - 100 * (kThreads / 2) * kRounds);
}

TEST_P(CheckoutTxTest, TheUsesOfACardAreTheLinesOfItsLiveBillsAndTodayIsTheLocalDay) {
    const TimePoint today = LocalMidnight(2026, 3, 10);
    const uint64_t card = AddCard(testing::TimesCardRow().From(today));
    const uint64_t unused = AddCard(testing::TimesCardRow().From(today));
    // The uses are powers of two, so a sum tells which bills went into it.
    AddCardBill(card, 2, today);
    AddCardBill(card, 1, today + 23h + 59min + 59s);
    // One second before the day begins, and before the card's start as well: it counts in the
    // total, as the count does not look at the card's dates, but not in today's.
    AddCardBill(card, 4, today - 1s);
    AddCardBill(card, 8, today + 24h);  // tomorrow: a use, not one of today's
    AddCardBill(card, 16, today + 1h, model::BillStatus::kRefund);
    AddCardBill(card, 32, today + 2h, model::BillStatus::kCanceled);
    const uint64_t deleted = AddCardBill(card, 64, today + 3h);
    // The count asks only whether a deletion time is set, so any instant will do.
    ASSERT_TRUE(model::SoftDeleteByID<model::Bill>(*tdb_.db, deleted, base::SystemClock().Now()));

    auto usage = repo_->CountTimesCardUsage({card, unused}, today);
    ASSERT_TRUE(usage) << usage.error().Text();
    // The total is 31 and today's 19: a refunded bill still counts, a cancelled or deleted one
    // does not. The unused card has no bills to group and so no entry in the map.
    EXPECT_EQ(*usage, (std::map<uint64_t, TimesCardUsage>{{card, {2 + 1 + 4 + 8 + 16, 2 + 1 + 16}}}));
    auto none = repo_->CountTimesCardUsage({}, today);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    ASSERT_TRUE(tdb_.db->WithTx([&](platform::sql::Tx& tx) -> Status {
        // Moving the day on by one keeps the total at 31 and leaves only the bill of 8, created at
        // that midnight, as today's.
        EXPECT_EQ(TL_TRY(timesCardUsageInTx(tx, card, today + 24h)), (TimesCardUsage{31, 8}));
        // Here a card without bills gives zeros, where the map above leaves it out.
        EXPECT_EQ(TL_TRY(timesCardUsageInTx(tx, unused, today)), (TimesCardUsage{0, 0}));
        return Ok();
    }));
}

TEST_P(CheckoutTxTest, ACardBillTakesTheUsesItChecked) {
    const uint64_t card = AddCard(testing::TimesCardRow());
    auto in = CardUse(card, 2);
    // Two uses would be checked but only one counted later, since uses are the sum of line
    // quantities; the checkout must refuse.
    in.Item.Quantity = 1;
    auto bill = repo_->CreateWithTimesCard(in);
    ASSERT_FALSE(bill);
    EXPECT_EQ(Count("bills"), 0);
}

// Card uses in parallel, `pools` repositories over as many database
// handles, each thread using one of them in turn.
void UseOneCardFromManyThreads(const std::vector<std::shared_ptr<BillRepository>>& repos,
                               uint64_t card, int threads, int limit,
                               const std::function<BillTimesCardCreateTx()>& use) {
    std::atomic<int> ok{0}, refused{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            // `use` is called from several threads at once, so it may only read shared state, as
            // CardUse does.
            auto bill = repos[static_cast<size_t>(i) % repos.size()]->CreateWithTimesCard(use());
            if (bill) {
                ++ok;
            } else if (bill.error().Is(ErrTimesCardTotalExhausted)) {
                ++refused;
            } else {
                ADD_FAILURE() << bill.error().LogText();
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(ok.load(), limit);
    EXPECT_EQ(refused.load(), threads - limit);
    auto usage = repos.front()->CountTimesCardUsage({card}, LocalMidnight(2026, 3, 10));
    ASSERT_TRUE(usage);
    // Counted from the stored bills, so it also catches a use that was reported refused yet
    // committed.
    EXPECT_EQ((*usage)[card].Total, limit);
}

TEST_P(CheckoutTxTest, ConcurrentUsesOfOneCardNeverOverspendIt) {
    const uint64_t card = AddCard(testing::TimesCardRow().Uses(5));
    UseOneCardFromManyThreads({repo_}, card, 12, 5, [&] { return CardUse(card, 1); });
}

// Two programs sharing one MySQL database hold a lock each of their own;
// only the database keeps them from both spending the card's last uses.
TEST_P(CheckoutTxTest, TwoProgramsSharingOneDatabaseNeverOverspendACard) {
    if (GetParam() != testing::Engine::MySQL) GTEST_SKIP() << "two programs share a database only on MySQL";
    // A handle of its own on the same database, so the second repository shares neither
    // connections nor timesCardMu_ with the first.
    auto second = platform::sql::DB::OpenMySQL(tdb_.mysql->options());
    ASSERT_TRUE(second) << second.error().Text();
    const uint64_t card = AddCard(testing::TimesCardRow().Uses(6));
    // Even threads use the first repository and odd ones the second. The card's row lock has to
    // order them, and the count must see uses committed while waiting for it: 6 succeed and 10 are
    // refused.
    UseOneCardFromManyThreads({repo_, NewBillRepository(*second, clock_)}, card, 16, 6,
                              [&] { return CardUse(card, 1); });
    (*second)->Close();
}

TL_INSTANTIATE_FOR_ENGINES(CheckoutTxTest);

}  // namespace
}  // namespace tellam::repository
