/*
 * Checks cancel, refund and delete of bills against a migrated database, looking at the rows each
 * one leaves behind: bill, member, trades, timed services and employee shares. Each test seeds
 * bills through the row helpers, calls the repository, then reads the stored rows back directly
 * instead of trusting the returned outcome alone. The fixture gives one member an opening balance
 * of 20000 and fixes the clock at 18:00, later than the seeded bills, so expected amounts and
 * times can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "base/clock.h"
#include "model/dates.h"
#include "model/record_store.h"
#include "model/trade_employee.h"
#include "repository/bill/bill_repository.h"
#include "testing/bill_rows.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/timed_services_fake.h"

namespace tellam::repository {
namespace {

using model::Bill;
using model::TimePoint;
using model::Trade;
using namespace std::chrono_literals;

// Times in these tests are offsets from this local midnight.
const TimePoint kDay = model::LocalMidnight(2026, 3, 10);

class BillAfterSaleTxTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        if (!Ready()) return;
        // Later than any seeded bill, so a time written by the repository cannot be mistaken for a
        // seeded one.
        clock_.Set(kDay + 18h);
        repo_ = NewBillRepository(tdb_.db, clock_);
        member_ = testing::InsertMember(db(), "13800000001");
        // The recharge is what brings the balance to 20000, the starting point of the sums below.
        testing::InsertRecharge(db(), member_, 20000, kDay + 8h);
    }

    platform::sql::DB& db() { return *tdb_.db; }

    // Includes deleted rows, because one test reads the balance after deleting the member. Both
    // value() calls expect success, so a missing row ends the test with an exception.
    model::Member Member(uint64_t id) {
        return model::FindByID<model::Member>(db(), id, model::Scope::WithDeleted).value().value();
    }
    // Includes deleted rows so that the deletion mark itself can be inspected.
    Bill StoredBill(uint64_t id) {
        return model::FindByID<Bill>(db(), id, model::Scope::WithDeleted).value().value();
    }
    std::vector<Trade> TradesOf(uint64_t bill, std::string_view type) {
        return model::Select<Trade>(db(), "`bill_id` = ? AND `type` = ?", {bill, type}, "ORDER BY `id`").value();
    }
    // Expects exactly one such trade. When there is none it returns a blank trade, so the test
    // goes on to report its remaining mismatches.
    Trade OnlyTrade(uint64_t bill, std::string_view type) {
        auto rows = TradesOf(bill, type);
        EXPECT_EQ(rows.size(), 1u) << type << " trades of bill " << bill;
        return rows.empty() ? Trade{} : rows.front();
    }
    // Compared before and after a call to show that no trade of any kind was written.
    int64_t TradeCount() { return model::Count<Trade>(db()).value(); }
    model::TimedService Timed(uint64_t id) { return model::FindByID<model::TimedService>(db(), id).value().value(); }

    // Puts an ended service into the state a checkout leaves: settled, tied to the bill and
    // carrying the amount. A cancel looks for exactly this pair of bill id and settled status.
    uint64_t SettledService(uint64_t billID, int64_t amount) {
        return testing::InsertEndedTimedService(db(), member_, amount, 1800, [&](model::TimedService& s) {
            s.SettleStatus = model::TimedSettleStatus(model::TimedSettleStatus::kSettled);
            s.BillID = billID;
            s.SettleAmount = amount;
        });
    }

    base::FakeClock clock_;
    std::shared_ptr<BillRepository> repo_;
    uint64_t member_ = 0;
};

TEST_P(BillAfterSaleTxTest, ACancelGivesBackTheBalancePartAndReopensTheTimedServices) {
    testing::SeedBill seed;
    seed.MemberID = member_;
    // 9500 less 1500 in gifts is 8000 paid. With 3000 of that in cash, 5000 came from the balance,
    // and only this part returns to it.
    seed.TotalAmount = 9500;
    seed.GiftDeductAmt = 1500;
    seed.PaidAmount = 8000;
    seed.CashPay = 3000;
    seed.PayChannel = "wechat";
    seed.CreatedAt = kDay + 10h;
    const Bill bill = testing::InsertBill(db(), seed);
    const uint64_t settled = SettledService(bill.ID, 2000);
    // A second bill with its own settled service shows that reopening is limited to the cancelled
    // bill.
    const Bill other = testing::InsertPaidBill(db(), member_, 100, 0, kDay + 11h);
    const uint64_t untouched = SettledService(other.ID, 1000);
    // Confirms the seeding really took both balance parts, leaving 14900, before the cancel is
    // judged.
    ASSERT_EQ(Member(member_).Balance, 20000 - 5000 - 100);

    auto out = repo_->CancelWithBalance({bill.ID, "顾客不要了", 7});
    ASSERT_TRUE(out) << out.error().Text();
    EXPECT_TRUE(out->Changed);
    EXPECT_TRUE(out->Reopened);

    // 14900 plus the returned 5000 is 19900; the 100 of the other bill stays spent.
    EXPECT_EQ(Member(member_).Balance, 20000 - 100);
    const Bill stored = StoredBill(bill.ID);
    EXPECT_EQ(stored.Status, "canceled");
    EXPECT_EQ(stored.CancelRemark, "顾客不要了");
    EXPECT_EQ(stored.CancelAdminID, 7u);

    const Trade t = OnlyTrade(bill.ID, "consume_cancel");
    EXPECT_EQ(t.MemberID, member_);
    // Signs follow the member's balance and the till: 5000 goes back to the balance, while cash
    // and gifts are reversed as negatives.
    EXPECT_EQ(t.BalanceDelta, 5000);
    EXPECT_EQ(t.CashDelta, -3000);
    EXPECT_EQ(t.CardDelta, 0);
    EXPECT_EQ(t.GiftDelta, -1500);
    EXPECT_EQ(t.PayChannel, "wechat");
    EXPECT_EQ(t.PreBalance, 20000 - 5000 - 100);
    EXPECT_EQ(t.PostBalance, 20000 - 100);
    EXPECT_EQ(t.AdminID, 7u);
    EXPECT_EQ(t.CreatedAt, clock_.Now());
    // Stays unset for a bill that used no count card.
    EXPECT_FALSE(t.TimesCardID);

    const model::TimedService reopened = Timed(settled);
    // All three settlement fields are reset together, so a later checkout can settle the service
    // anew.
    EXPECT_EQ(reopened.SettleStatus, "unsettled");
    EXPECT_EQ(reopened.BillID, 0u);
    EXPECT_EQ(reopened.SettleAmount, 0);
    EXPECT_EQ(reopened.UpdatedAt, clock_.Now());
    EXPECT_EQ(Timed(untouched).BillID, other.ID) << "another bill's service stays settled";
}

TEST_P(BillAfterSaleTxTest, ACancelReportsNoReopeningWithoutTimedServices) {
    const Bill bill = testing::InsertPaidBill(db(), member_, 1000, 0, kDay + 10h);
    auto out = repo_->CancelWithBalance({bill.ID, "", 1});
    ASSERT_TRUE(out) << out.error().Text();
    EXPECT_TRUE(out->Changed);
    // Reopened reflects rows actually changed, so it stays false although the cancel itself
    // succeeded.
    EXPECT_FALSE(out->Reopened);
}

TEST_P(BillAfterSaleTxTest, ACancelMovesLastConsumeBackToTheNewestBillThatStillCounts) {
    // Three visits at 9:00, 10:00 and 11:00, with the middle one refunded, so each cancel below
    // has a distinct expected result.
    const Bill first = testing::InsertPaidBill(db(), member_, 100, 0, kDay + 9h);
    const Bill refunded = testing::InsertPaidBill(db(), member_, 100, 0, kDay + 10h);
    const Bill newest = testing::InsertPaidBill(db(), member_, 100, 0, kDay + 11h);
    ASSERT_TRUE(repo_->RefundWithBalance({refunded.ID, 100, 0, 1}).value());

    ASSERT_TRUE(repo_->CancelWithBalance({newest.ID, "", 1}).value().Changed);
    // The 11:00 bill is out, and the refunded 10:00 bill is the newest one left that is not
    // cancelled.
    EXPECT_EQ(Member(member_).LastConsumeAt, std::optional<TimePoint>(kDay + 10h)) << "a refunded bill counts";

    // Cancelling an older bill recomputes the time too, but arrives at the same 10:00.
    ASSERT_TRUE(repo_->CancelWithBalance({first.ID, "", 1}).value().Changed);
    EXPECT_EQ(Member(member_).LastConsumeAt, std::optional<TimePoint>(kDay + 10h));

    // A separate member is needed for the empty case, since the first still has the refunded bill.
    const uint64_t loner = testing::InsertMember(db(), "13800000002");
    testing::InsertRecharge(db(), loner, 500, kDay);
    const Bill only = testing::InsertPaidBill(db(), loner, 500, 0, kDay + 9h);
    ASSERT_TRUE(repo_->CancelWithBalance({only.ID, "", 1}).value().Changed);
    EXPECT_EQ(Member(loner).LastConsumeAt, std::nullopt) << "no bill left that counts";
}

TEST_P(BillAfterSaleTxTest, ABillNoLongerNormalIsLeftAsItWas) {
    const Bill bill = testing::InsertPaidBill(db(), member_, 1000, 0, kDay + 10h);
    ASSERT_TRUE(repo_->CancelWithBalance({bill.ID, "", 1}).value().Changed);
    // Taken after the first cancel, so any later difference comes from the repeated calls.
    const int64_t trades = TradeCount();
    const int64_t balance = Member(member_).Balance;

    // The status is checked once the bill row is locked and before any write, so a repeat succeeds
    // with nothing changed rather than failing.
    auto again = repo_->CancelWithBalance({bill.ID, "又一次", 2});
    ASSERT_TRUE(again) << again.error().Text();
    EXPECT_FALSE(again->Changed);
    auto refund = repo_->RefundWithBalance({bill.ID, 1000, 0, 2});
    ASSERT_TRUE(refund) << refund.error().Text();
    EXPECT_FALSE(*refund);

    EXPECT_EQ(TradeCount(), trades);
    EXPECT_EQ(Member(member_).Balance, balance);
    // The empty remark and operator 1 belong to the first cancel; the second call's values were
    // not stored.
    EXPECT_EQ(StoredBill(bill.ID).CancelRemark, "");
    EXPECT_EQ(StoredBill(bill.ID).CancelAdminID, 1u);
}

TEST_P(BillAfterSaleTxTest, AWalkInBillIsReversedWithoutAMember) {
    // Member id 0 marks a walk-in: no member row is locked, and both balances on the trade are 0.
    const Bill bill = testing::InsertPaidBill(db(), 0, 2500, 2500, kDay + 10h, "alipay");
    // An empty channel on the bill checks that the reversal trade normalizes it.
    const Bill refunded = testing::InsertPaidBill(db(), 0, 1800, 1800, kDay + 10h, "");
    ASSERT_TRUE(repo_->CancelWithBalance({bill.ID, "", 3}).value().Changed);
    ASSERT_TRUE(repo_->RefundWithBalance({refunded.ID, 0, 1800, 3}).value());

    const Trade cancel = OnlyTrade(bill.ID, "consume_cancel");
    EXPECT_EQ(cancel.MemberID, 0u);
    EXPECT_EQ(cancel.BalanceDelta, 0);
    EXPECT_EQ(cancel.CashDelta, -2500);
    EXPECT_EQ(cancel.PayChannel, "alipay");
    EXPECT_EQ(cancel.PreBalance, 0);
    EXPECT_EQ(cancel.PostBalance, 0);
    const Trade refund = OnlyTrade(refunded.ID, "refund");
    EXPECT_EQ(refund.CashDelta, -1800);
    EXPECT_EQ(refund.PayChannel, "cash") << "an empty channel is cash";
    EXPECT_EQ(refund.PreBalance, 0);
    EXPECT_EQ(refund.PostBalance, 0);
    // The fixture's member has no part in these bills and must keep the full balance.
    EXPECT_EQ(Member(member_).Balance, 20000);
}

TEST_P(BillAfterSaleTxTest, ACountCardBillGivesBackWhatItsTradeTookOffTheCard) {
    // Three uses at 4000 each, recorded by the bill's own trade as a card delta of 12000.
    const Bill bill = testing::InsertCardBill(db(), member_, 42, 3, 4000, kDay + 10h);
    // The final false leaves out the consuming trade, the case in which a cancel has nothing to
    // negate.
    const Bill untraded = testing::InsertCardBill(db(), member_, 42, 1, 4000, kDay + 11h, false);

    ASSERT_TRUE(repo_->CancelWithBalance({bill.ID, "", 4}).value().Changed);
    const Trade t = OnlyTrade(bill.ID, "consume_cancel");
    // The source trade's 12000 negated. The amount is taken from that trade, not worked out again
    // from the bill.
    EXPECT_EQ(t.CardDelta, -12000);
    EXPECT_EQ(t.BalanceDelta, 0);
    EXPECT_EQ(t.CashDelta, 0);
    EXPECT_EQ(t.GiftDelta, 0);
    EXPECT_EQ(t.TimesCardID, std::optional<uint64_t>(42));
    EXPECT_EQ(t.CardDesc, "洗车卡 · 洗车×10");
    // Nothing was paid from the balance, so the same figure stands before and after.
    EXPECT_EQ(t.PreBalance, 20000);
    EXPECT_EQ(t.PostBalance, 20000);
    EXPECT_EQ(t.PayChannel, "cash");
    EXPECT_EQ(Member(member_).Balance, 20000);

    // The cancel still goes through and marks the bill; only the reversal trade is skipped.
    ASSERT_TRUE(repo_->CancelWithBalance({untraded.ID, "", 4}).value().Changed);
    EXPECT_EQ(StoredBill(untraded.ID).Status, "canceled");
    EXPECT_TRUE(TradesOf(untraded.ID, "consume_cancel").empty()) << "nothing to reverse";
}

TEST_P(BillAfterSaleTxTest, TheReversalsCarryTheAttributionOfTheSourceTrade) {
    model::TradeCommission commission;
    commission.CommissionMode = model::CommissionMode(model::CommissionMode::kFixed);
    commission.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    commission.PerformanceAmount = 8000;
    commission.CommissionAmount = 1000;
    auto seed = [&](int64_t paid) {
        testing::SeedBill s;
        s.MemberID = member_;
        s.TotalAmount = s.PaidAmount = paid;
        s.CreatedAt = kDay + 10h;
        // The shares of 600 and 400 add up to the fixed commission of 1000, which makes the
        // negated and halved values easy to check.
        s.Employees = {{3, "阿芳", 6000, 600}, {5, "小王", 4000, 400}};
        s.Commission = commission;
        return testing::InsertBill(db(), s);
    };
    const Bill cancelled = seed(8000);
    const Bill refunded = seed(8000);
    const Bill card = testing::InsertCardBill(db(), member_, 42, 1, 3000, kDay + 10h);
    // A count-card reversal takes its attribution from the source trade, not from the bill's
    // employees, so the share is attached to that trade directly.
    ASSERT_TRUE(db().WithTx([&](platform::sql::Tx& tx) {
        return insertTradeEmployees(tx, kDay, OnlyTrade(card.ID, "times_card_consume").ID, {{3, "阿芳", 10000, 0}});
    }));

    ASSERT_TRUE(repo_->CancelWithBalance({cancelled.ID, "", 9}).value().Changed);
    // 4000 of the 8000 paid is half, so half of each commission should be reversed.
    ASSERT_TRUE(repo_->RefundWithBalance({refunded.ID, 4000, 0, 9}).value());
    ASSERT_TRUE(repo_->CancelWithBalance({card.ID, "", 9}).value().Changed);

    // Reduces a trade's attribution to pairs of employee id and commission, in the order the rows
    // were inserted.
    auto parts = [&](uint64_t trade) {
        std::vector<std::pair<uint64_t, int64_t>> out;
        const auto rows = model::Select<model::TradeEmployee>(db(), "`trade_id` = ?", {trade}, "ORDER BY `id`").value();
        for (const auto& e : rows) {
            out.emplace_back(e.EmployeeID, e.CommissionAmount);
        }
        return out;
    };
    using Parts = std::vector<std::pair<uint64_t, int64_t>>;
    // A cancel reverses the commission in full.
    EXPECT_EQ(parts(OnlyTrade(cancelled.ID, "consume_cancel").ID), (Parts{{3, -600}, {5, -400}}));
    EXPECT_EQ(parts(OnlyTrade(refunded.ID, "refund").ID), (Parts{{3, -300}, {5, -200}})) << "half refunded";
    // A commission of 0 stays 0 when reversed, yet the employee's row is still written.
    EXPECT_EQ(parts(OnlyTrade(card.ID, "consume_cancel").ID), (Parts{{3, 0}}));
}

TEST_P(BillAfterSaleTxTest, ARefundPaysBackToTheBalanceOnlyWhatItSays) {
    // 8000 paid with 3000 in cash takes 5000 from the balance; the next bill is all cash. The
    // member therefore starts at 15000.
    const Bill toBalance = testing::InsertPaidBill(db(), member_, 8000, 3000, kDay + 10h, "bank");
    const Bill cashOnly = testing::InsertPaidBill(db(), member_, 2000, 2000, kDay + 10h);
    const int64_t start = Member(member_).Balance;

    ASSERT_TRUE(repo_->RefundWithBalance({toBalance.ID, 2000, 1000, 6}).value());
    // Only the requested 2000 returns, although the bill had taken 5000: the amounts come from the
    // request and are not derived from the bill.
    EXPECT_EQ(Member(member_).Balance, start + 2000);
    const Bill stored = StoredBill(toBalance.ID);
    EXPECT_EQ(stored.Status, "refund");
    EXPECT_EQ(stored.RefundBalance, 2000);
    EXPECT_EQ(stored.RefundCash, 1000);
    const Trade t = OnlyTrade(toBalance.ID, "refund");
    EXPECT_EQ(t.BalanceDelta, 2000);
    EXPECT_EQ(t.CashDelta, -1000);
    // Unlike a cancel, a refund sets no gift amount on its trade.
    EXPECT_EQ(t.GiftDelta, 0);
    EXPECT_EQ(t.PayChannel, "bank");
    EXPECT_EQ(t.PreBalance, start);
    EXPECT_EQ(t.PostBalance, start + 2000);
    EXPECT_EQ(t.AdminID, 6u);

    const TimePoint touched = Member(member_).UpdatedAt;
    // Without this step both refunds would bear the same time, and an unchanged UpdatedAt would
    // prove nothing.
    clock_.Advance(1min);
    ASSERT_TRUE(repo_->RefundWithBalance({cashOnly.ID, 0, 500, 6}).value());
    EXPECT_EQ(Member(member_).UpdatedAt, touched) << "the member row is not written";
    const Trade cash = OnlyTrade(cashOnly.ID, "refund");
    EXPECT_EQ(cash.BalanceDelta, 0);
    // The member is still locked and read when nothing returns to the balance, so the trade
    // records 17000 on both sides rather than 0.
    EXPECT_EQ(cash.PreBalance, start + 2000);
    EXPECT_EQ(cash.PostBalance, start + 2000);
    EXPECT_EQ(Member(member_).LastConsumeAt, std::optional<TimePoint>(kDay + 10h)) << "a refund leaves it";
}

TEST_P(BillAfterSaleTxTest, ABillOfADeletedMemberIsNeitherCancelledNorRefunded) {
    // 5000 paid with 1000 in cash takes 4000 from the balance, which leaves the 16000 checked at
    // the end.
    const Bill bill = testing::InsertPaidBill(db(), member_, 5000, 1000, kDay + 10h);
    const uint64_t service = SettledService(bill.ID, 1000);
    // Deleted after the checkout, so the bill still points to a member that can no longer be
    // locked.
    testing::DeleteMember(db(), member_);
    const int64_t trades = TradeCount();

    auto cancel = repo_->CancelWithBalance({bill.ID, "", 1});
    ASSERT_FALSE(cancel);
    // The generic not-found error is turned into one about the member, which tells this case apart
    // from a missing bill.
    EXPECT_TRUE(cancel.error().Is(ErrMemberNotFound)) << cancel.error().Text();
    auto refund = repo_->RefundWithBalance({bill.ID, 1000, 0, 1});
    ASSERT_FALSE(refund);
    EXPECT_TRUE(refund.error().Is(ErrMemberNotFound)) << refund.error().Text();

    // The member is locked before the bill or its services are updated, so the failure comes ahead
    // of any write.
    EXPECT_EQ(StoredBill(bill.ID).Status, "normal");
    EXPECT_EQ(Timed(service).SettleStatus, "settled");
    EXPECT_EQ(TradeCount(), trades);
    EXPECT_EQ(Member(member_).Balance, 16000);
}

// An unknown id is an error, whereas a bill already cancelled or refunded gives a successful
// result that reports no change.
TEST_P(BillAfterSaleTxTest, AMissingBillIsNotFound) {
    auto cancel = repo_->CancelWithBalance({999, "", 1});
    ASSERT_FALSE(cancel);
    EXPECT_TRUE(cancel.error().Is(platform::sql::ErrRecordNotFound));
    auto refund = repo_->RefundWithBalance({999, 0, 1, 1});
    ASSERT_FALSE(refund);
    EXPECT_TRUE(refund.error().Is(platform::sql::ErrRecordNotFound));
}

TEST_P(BillAfterSaleTxTest, ADeleteHidesTheBillAndKeepsItsRows) {
    const Bill bill = testing::InsertPaidBill(db(), member_, 1000, 0, kDay + 10h);
    // Cancelling first gives the bill both a consuming and a reversing trade, so the test can show
    // that the delete keeps the two.
    ASSERT_TRUE(repo_->CancelWithBalance({bill.ID, "", 1}).value().Changed);

    ASSERT_TRUE(repo_->Delete(bill.ID));
    // The ordinary lookup leaves marked rows out, while StoredBill below still finds the row.
    EXPECT_FALSE(repo_->FindByID(bill.ID).value());
    EXPECT_EQ(StoredBill(bill.ID).DeletedAt, std::optional<TimePoint>(clock_.Now()));
    // Deletion is a separate mark and leaves the status as it was.
    EXPECT_EQ(StoredBill(bill.ID).Status, "canceled");
    EXPECT_EQ(model::Count<model::BillItem>(db(), "`bill_id` = ?", {bill.ID}).value(), 1);
    EXPECT_EQ(TradesOf(bill.ID, "consume").size(), 1u);
    EXPECT_EQ(TradesOf(bill.ID, "consume_cancel").size(), 1u);

    // The update matches only rows not yet marked, so a second delete changes none and reports not
    // found.
    auto again = repo_->Delete(bill.ID);
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(platform::sql::ErrRecordNotFound));
    // Locking skips deleted bills, so this fails as not found instead of returning an unchanged
    // outcome for a cancelled bill.
    auto cancel = repo_->CancelWithBalance({bill.ID, "", 1});
    ASSERT_FALSE(cancel);
    EXPECT_TRUE(cancel.error().Is(platform::sql::ErrRecordNotFound)) << "a deleted bill is gone";
}

// Parameterized tests need an instantiation to run; this one supplies the database engines.
TL_INSTANTIATE_FOR_ENGINES(BillAfterSaleTxTest);

}  // namespace
}  // namespace tellam::repository
