/*
 * Runs cancel, refund and delete of bills through BillService against a migrated database, with a
 * clock that the fixture sets and settings a test can change. Bills of a chosen age are mostly
 * inserted straight into the tables; a test then calls the service and compares the refusal text,
 * the stored status, the member's balance or the number of trades. Many expected amounts follow
 * from one split: a bill of 8,000 fen has 3,000 paid from outside and 5,000 from the balance. The
 * last test sends several threads at one bill.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <thread>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "service/bill/bill_service.h"
#include "testing/bill_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"
#include "testing/gift_rows.h"
#include "testing/timed_services_fake.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

using model::Bill;
using model::TimePoint;
using namespace std::chrono_literals;

const TimePoint kNow = model::LocalMidnight(2026, 3, 10) + 15h;

class BillAfterSaleTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // Everything below works on tdb_.db, so nothing of it may run unless Ready() holds.
        if (!Ready()) return;
        clock_.Set(kNow);
        auto items = repository::NewConsumeItemRepository(tdb_.db, clock_);
        bills_ = repository::NewBillRepository(tdb_.db, clock_);
        gifts_ = NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_), items, config_.cfg, clock_);
        svc_ = NewBillService(bills_, repository::NewMemberRepository(tdb_.db, clock_), items,
                              std::make_shared<testing::FakeTimedServiceSource>(tdb_.db),
                              repository::NewEmployeeRepository(tdb_.db, base::SystemClock()), gifts_, config_.cfg, clock_);
        member_ = testing::InsertMember(db(), "13800000001");
        // Dated 800 hours back, so the money came in before the oldest bill used here, which is
        // 720 hours old.
        testing::InsertRecharge(db(), member_, 1000000, kNow - 800h);
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // A member bill of 8,000 fen, 3,000 of them paid from outside, `age` old.
    Bill Paid(std::chrono::seconds age = 1h) {
        return testing::InsertPaidBill(db(), member_, 8000, 3000, kNow - age);
    }
    // Cancels through the repository, past the service's window check. The returned copy was taken
    // before the cancel, so its Status is out of date; use its ID to look at the stored bill.
    Bill Cancelled() {
        Bill b = Paid();
        EXPECT_TRUE(bills_->CancelWithBalance({b.ID, "", 1}).value().Changed);
        return b;
    }
    // Returns the copy from before the change, as Cancelled() does. The 1,000 fen are less than
    // the 5,000 that could go back, yet this is enough to make the whole bill a refunded one.
    Bill Refunded() {
        Bill b = Paid();
        EXPECT_TRUE(bills_->RefundWithBalance({b.ID, 1000, 0, 1}).value());
        return b;
    }
    int64_t Balance() { return model::FindByID<model::Member>(db(), member_).value().value().Balance; }
    // Looks at deleted rows too, so a bill can still be asked for its status after a delete.
    std::string StatusOf(uint64_t bill) {
        return model::FindByID<Bill>(db(), bill, model::Scope::WithDeleted).value().value().Status.str();
    }
    int64_t TradeCount() { return model::Count<model::Trade>(db()).value(); }

    static std::string Outcome(const Status& st) { return st ? "ok" : st.error().Text(); }
    // Tests whether there is an answer, not what the answer is: a cancel that reopened nothing
    // holds false and still reads "ok".
    static std::string Outcome(const Result<bool>& r) { return r ? "ok" : r.error().Text(); }

    base::FakeClock clock_;
    testing::TempConfig config_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<GiftGrantService> gifts_;
    std::shared_ptr<BillService> svc_;
    uint64_t member_ = 0;
};

TEST_P(BillAfterSaleTest, EachOperationRefusesABillInTheWrongState) {
    const Bill refunded = Refunded();
    const Bill cancelled = Cancelled();
    const Bill normal = Paid();
    struct Case {
        const char* what;
        std::function<std::string()> run;
        // A reference, so it has to name an Error that outlives the table, as the service's fixed
        // errors do.
        const Error& want;
    };
    const std::vector<Case> cases = {
        {"cancel missing", [&] { return Outcome(svc_->Cancel({999, ""}, 1)); }, ErrBillNotFound},
        {"refund missing", [&] { return Outcome(svc_->Refund({999, 1, 0}, 1)); }, ErrBillNotFound},
        {"delete missing", [&] { return Outcome(svc_->Delete(999)); }, ErrBillNotFound},
        {"cancel refunded", [&] { return Outcome(svc_->Cancel({refunded.ID, ""}, 1)); }, ErrBillRefundedNoCancel},
        {"cancel cancelled", [&] { return Outcome(svc_->Cancel({cancelled.ID, ""}, 1)); }, ErrBillAlreadyCanceled},
        {"refund refunded", [&] { return Outcome(svc_->Refund({refunded.ID, 1, 0}, 1)); }, ErrBillAlreadyRefunded},
        {"refund cancelled", [&] { return Outcome(svc_->Refund({cancelled.ID, 1, 0}, 1)); },
         ErrBillCanceledNoRefund},
        {"delete normal", [&] { return Outcome(svc_->Delete(normal.ID)); }, ErrDeleteNotCanceled},
        {"delete refunded", [&] { return Outcome(svc_->Delete(refunded.ID)); }, ErrDeleteNotCanceled},
    };
    // Counted after the three bills are set up, so that trades written by the setup do not enter
    // the comparison.
    const int64_t trades = TradeCount();
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.want.Text()) << c.what;
    EXPECT_EQ(TradeCount(), trades) << "no refusal writes a trade";
}

TEST_P(BillAfterSaleTest, ARefundStaysWithinWhatWasPaid) {
    const Bill bill = Paid();  // balance part 5,000, outside part 3,000
    const Bill walkIn = testing::InsertPaidBill(db(), 0, 2000, 2000, kNow - 1h);
    const Bill card = testing::InsertCardBill(db(), member_, 42, 1, 3000, kNow - 1h);
    struct Case {
        uint64_t bill;
        int64_t balance, cash;
        const Error& want;
    };
    // The upper limits are passed by a single fen: 5,001 against the balance part of 5,000, 3,001
    // against the outside part of 3,000, and 1 against the walk-in's balance part of 0 (2,000
    // paid, all of it outside). A negative part is refused even where the other part is positive.
    // The card bill meets the card rule and not an amount error, because Refund asks about the
    // card first.
    const std::vector<Case> cases = {
        {card.ID, 0, 1, ErrRefundCardBill},
        {bill.ID, 0, 0, ErrRefundAmountsEmpty},
        {bill.ID, -1, 100, ErrRefundAmountsEmpty},
        {bill.ID, 100, -1, ErrRefundAmountsEmpty},
        {bill.ID, 5001, 0, ErrRefundBalanceTooLarge},
        {bill.ID, 0, 3001, ErrRefundCashTooLarge},
        {walkIn.ID, 1, 0, ErrRefundBalanceTooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(svc_->Refund({c.bill, c.balance, c.cash}, 1)), c.want.Text())
            << c.balance << " + " << c.cash << " on bill " << c.bill;
    }

    const int64_t before = Balance();
    // Taking 2,000 of the possible 5,000 uses up the bill's one refund: the status changes for the
    // bill as a whole, so the 1 fen asked for next is refused although 3,000 were left.
    ASSERT_EQ(Outcome(svc_->Refund({bill.ID, 2000, 0}, 1)), "ok");
    EXPECT_EQ(Balance(), before + 2000);
    EXPECT_EQ(StatusOf(bill.ID), "refund");
    EXPECT_EQ(Outcome(svc_->Refund({bill.ID, 1, 0}, 1)), ErrBillAlreadyRefunded.Text());
    EXPECT_EQ(Outcome(svc_->Cancel({bill.ID, ""}, 1)), ErrBillRefundedNoCancel.Text());

    EXPECT_EQ(Outcome(svc_->Refund({walkIn.ID, 0, 2000}, 1)), "ok") << "all of the outside part";
}

TEST_P(BillAfterSaleTest, TheWindowsHoldToTheSecondAndFollowTheSettingsAtEveryCall) {
    using infra::config::keys::AftersaleCancelWindowHours;
    using infra::config::keys::AftersaleRefundWindowHours;
    struct Case {
        bool cancel;
        int64_t setting;
        std::chrono::seconds age;
        bool allowed;
    };
    // Settings out of range do not apply as written. A cancel setting of 0 acts as 24 hours: a
    // bill 24 hours old passes, one a second older does not. With 1000 a bill of 24 h and 1 s is
    // still refused, and so is a refund at 48 h and 1 s with 721. The 720 is taken as it stands.
    const std::vector<Case> cases = {
        {true, 24, 24h, true},
        {true, 24, 24h + 1s, false},
        {true, 0, 24h, true},
        {true, 0, 24h + 1s, false},
        {true, 1000, 24h + 1s, false},
        {true, 2, 2h, true},
        {true, 2, 2h + 1s, false},
        {true, 720, 720h, true},
        {false, 48, 48h, true},
        {false, 48, 48h + 1s, false},
        {false, 721, 48h + 1s, false},
        {false, 1, 1h, true},
        {false, 1, 1h + 1s, false},
    };
    // The service is built once in SetUp and the setting changes between calls, so a window cached
    // at construction would fail these cases.
    for (const auto& c : cases) {
        config_.cfg->Set(c.cancel ? AftersaleCancelWindowHours : AftersaleRefundWindowHours, c.setting);
        // A new bill for each case, since an allowed operation changes the status and a reused
        // bill would be refused for its state instead of its age.
        const Bill bill = Paid(c.age);
        const std::string got = c.cancel ? Outcome(svc_->Cancel({bill.ID, ""}, 1))
                                         : Outcome(svc_->Refund({bill.ID, 100, 0}, 1));
        const Error& refusal = c.cancel ? ErrCancelWindowPassed : ErrRefundWindowPassed;
        EXPECT_EQ(got, c.allowed ? "ok" : refusal.Text())
            << (c.cancel ? "cancel" : "refund") << " with " << c.setting << " h, age " << c.age.count() << " s";
        EXPECT_EQ(StatusOf(bill.ID), c.allowed ? (c.cancel ? "canceled" : "refund") : "normal");
    }
    // The window is checked before the card rule: an old card bill hears of the window.
    config_.cfg->Set(AftersaleRefundWindowHours, 48);
    const Bill oldCard = testing::InsertCardBill(db(), member_, 42, 1, 3000, kNow - 49h);
    EXPECT_EQ(Outcome(svc_->Refund({oldCard.ID, 0, 1}, 1)), ErrRefundWindowPassed.Text());
}

TEST_P(BillAfterSaleTest, ACancelAnswersWhetherItReopenedTimedServices) {
    const Bill plain = Paid();
    const Bill timed = Paid();
    // Links an ended service to the bill through BillID and marks it settled, which gives the
    // cancel of that bill something to reopen.
    testing::InsertEndedTimedService(db(), member_, 2000, 1800, [&](model::TimedService& s) {
        s.SettleStatus = model::TimedSettleStatus(model::TimedSettleStatus::kSettled);
        s.BillID = timed.ID;
        s.SettleAmount = 2000;
    });
    const int64_t before = Balance();
    auto reopened = svc_->Cancel({timed.ID, "结错了"}, 1);
    ASSERT_TRUE(reopened) << reopened.error().Text();
    EXPECT_TRUE(*reopened);
    // The 5,000 taken from the balance come back; the 3,000 paid from outside do not turn into
    // balance.
    EXPECT_EQ(Balance(), before + 5000);
    // This cancel succeeds too. The result is present and holds false, so success and the answer
    // have to be checked separately.
    auto none = svc_->Cancel({plain.ID, ""}, 1);
    ASSERT_TRUE(none) << none.error().Text();
    EXPECT_FALSE(*none);
}

// Uses are counted from the bills that are not cancelled: a cancel gives
// them back, a refund (a sale that still happened) does not.
TEST_P(BillAfterSaleTest, ACancelGivesBackCardAndGiftUsesWhereARefundDoesNot) {
    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    const uint64_t wash = testing::InsertItem(db(), "洗车", 5000, 4000);
    // Two uses, of which the two gift checkouts below spend one each.
    const uint64_t grant = testing::InsertGrant(db(), member_, wash, 2, std::nullopt, kNow - 2h);
    const uint64_t card =
        testing::InsertTimesCard(db(), testing::TimesCardRow{}.Of(member_).Uses(10).From(model::Today(kNow) - 24h));
    // A card missing from the usage map counts as 0 uses, so the lookup must not assume an entry.
    auto cardUses = [&] {
        auto usage = bills_->CountTimesCardUsage({card}, model::Today(clock_)).value();
        return usage.contains(card) ? usage.at(card).Total : 0;
    };
    // A grant that is no longer offered counts as 0 left. The int64_t{0} gives both returns one
    // type, which a deduced lambda return type requires.
    auto giftLeft = [&] {
        const auto grants = gifts_->AvailableForMember(member_).value();
        for (const auto& g : grants) {
            if (g.ID == grant) return g.RemainingTimes;
        }
        return int64_t{0};
    };
    auto checkout = [&] {
        BillCheckoutRequest in;
        in.MemberID = member_;
        in.Items = {{wash, 2, 1}};  // one use from the grant, one paid
        return svc_->Checkout(in, 1);
    };

    TimesCardCheckoutRequest use;
    use.MemberID = member_;
    use.ItemID = wash;
    use.TimesCardID = card;
    use.UseCount = 3;
    auto used = svc_->CheckoutWithTimesCard(use, 1);
    ASSERT_TRUE(used) << used.error().Text();
    // Two identical sales, one to be refunded and one to be cancelled, so that any difference in
    // what comes back is due to the operation.
    auto kept = checkout();
    ASSERT_TRUE(kept) << kept.error().Text();
    auto undone = checkout();
    ASSERT_TRUE(undone) << undone.error().Text();
    // One of the two washes is covered at the member price of 4,000; the other is paid.
    ASSERT_EQ(undone->GiftDeductAmt, 4000);
    ASSERT_EQ(cardUses(), 3);
    ASSERT_EQ(giftLeft(), 0);

    // The grant stands at 0 after both sales. It stays there after this refund and goes to 1 with
    // the cancel below, because the refunded bill still counts as having used its gift.
    ASSERT_EQ(Outcome(svc_->Refund({kept->ID, 1000, 0}, 1)), "ok");
    EXPECT_EQ(giftLeft(), 0) << "a refunded bill still spent its gift use";
    ASSERT_EQ(Outcome(svc_->Cancel({undone->ID, ""}, 1)), "ok");
    EXPECT_EQ(giftLeft(), 1);
    // A card bill cannot be refunded at all, so it is the cancel that takes its count from 3 back
    // to 0.
    EXPECT_EQ(Outcome(svc_->Refund({used->ID, 0, 1}, 1)), ErrRefundCardBill.Text());
    ASSERT_EQ(Outcome(svc_->Cancel({used->ID, ""}, 1)), "ok");
    EXPECT_EQ(cardUses(), 0);
}

TEST_P(BillAfterSaleTest, ABillWhoseMemberWasDeletedIsRefusedWithTheMembersWords) {
    const Bill bill = Paid();
    testing::DeleteMember(db(), member_);
    const int64_t trades = TradeCount();

    auto cancel = svc_->Cancel({bill.ID, ""}, 1);
    ASSERT_FALSE(cancel);
    // AfterSaleFailure turns just the plain record-not-found into ErrBillNotFound; the member
    // error has to pass through it unchanged.
    EXPECT_TRUE(cancel.error().Is(ErrMemberNotFound)) << cancel.error().Text();
    auto refund = svc_->Refund({bill.ID, 1000, 0}, 1);
    ASSERT_FALSE(refund);
    EXPECT_TRUE(refund.error().Is(ErrMemberNotFound)) << refund.error().Text();
    // Both refusals must leave the bill as it was, with no half-done change of status and no
    // trade.
    EXPECT_EQ(StatusOf(bill.ID), "normal");
    EXPECT_EQ(TradeCount(), trades);
}

TEST_P(BillAfterSaleTest, OnlyACancelledBillIsDeletedAndThenIsGone) {
    const Bill bill = Paid();
    ASSERT_EQ(Outcome(svc_->Cancel({bill.ID, ""}, 1)), "ok");
    ASSERT_EQ(Outcome(svc_->Delete(bill.ID)), "ok");
    auto gone = svc_->GetByID(bill.ID);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().Is(ErrBillNotFound));
    // The deleted bill is no longer found, so the answer is not-found and not the refusal about
    // its status.
    EXPECT_EQ(Outcome(svc_->Delete(bill.ID)), ErrBillNotFound.Text());
    auto listed = svc_->List({});
    ASSERT_TRUE(listed);
    for (const auto& b : listed->List) EXPECT_NE(b.ID, bill.ID);
}

// Several tills at once on one bill: exactly one gets through, the others
// hear the state it left, whether they saw it before or inside their
// transaction.
TEST_P(BillAfterSaleTest, ConcurrentCancelsAndRefundsOfOneBillSucceedOnce) {
    constexpr int kTills = 4;
    // Runs op once in each thread and returns the answers. The latch holds the threads until all
    // have started, to make them overlap. The vector has its full size beforehand and each thread
    // writes its own element, so no lock is needed; the joins come before the read and before op
    // goes out of scope.
    auto race = [&](const std::function<std::string()>& op) {
        std::vector<std::string> outcomes(kTills);
        std::latch start(kTills);
        std::vector<std::thread> tills;
        for (int i = 0; i < kTills; ++i) {
            tills.emplace_back([&, i] {
                start.arrive_and_wait();
                outcomes[i] = op();
            });
        }
        for (auto& t : tills) t.join();
        return outcomes;
    };
    auto count = [](const std::vector<std::string>& v, const std::string& s) {
        return std::count(v.begin(), v.end(), s);
    };

    const Bill cancelled = Paid();
    const int64_t before = Balance();
    auto cancels = race([&] { return Outcome(svc_->Cancel({cancelled.ID, ""}, 1)); });
    EXPECT_EQ(count(cancels, "ok"), 1);
    EXPECT_EQ(count(cancels, ErrBillAlreadyCanceled.Text()), kTills - 1);
    // Four cancels add 5,000 once, not 20,000.
    EXPECT_EQ(Balance(), before + 5000);

    const Bill refunded = Paid();
    const int64_t start = Balance();
    auto refunds = race([&] { return Outcome(svc_->Refund({refunded.ID, 1000, 500}, 1)); });
    EXPECT_EQ(count(refunds, "ok"), 1);
    EXPECT_EQ(count(refunds, ErrBillAlreadyRefunded.Text()), kTills - 1);
    // Of the 1,000 and 500 refunded, only the first reaches the balance; the 500 go back outside
    // it.
    EXPECT_EQ(Balance(), start + 1000);
    // Filtered by type, so that another trade of the same bill would not be counted as a refund.
    EXPECT_EQ(model::Count<model::Trade>(db(), "`bill_id` = ? AND `type` = ?", {refunded.ID, "refund"}).value(), 1);
}

// TEST_P bodies run only for the parameters a suite is instantiated with, so the fixture needs
// this line.
TL_INSTANTIATE_FOR_ENGINES(BillAfterSaleTest);

}  // namespace
}  // namespace tellam::service
