/*
 * Takes both checkouts of BillService, the one paid from balance and outside money and the one
 * paid with a count card, from the request to the stored rows. Helpers build a valid request that
 * a test bends in one point; the test then compares the response, the member's balance, the trade
 * and the row counts. A hook in the timed service source changes the database between pricing and
 * the transaction, which is how the refresh refusals are reached in one thread. Real threads are
 * used by the last test, which checks that balances and bills still add up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/record_store.h"
#include "model/times_card_rules.h"
#include "model/trade.h"
#include "model/trade_commission.h"
#include "model/trade_employee.h"
#include "repository/bill/bill_repository.h"
#include "service/bill/bill_service.h"
#include "testing/bill_rows.h"
#include "testing/gift_rows.h"
#include "testing/ledger_invariants.h"
#include "testing/member_rows.h"
#include "testing/migrated_database.h"
#include "testing/temp_config.h"
#include "testing/timed_services_fake.h"
#include "testing/times_card_rows.h"

namespace tellam::service {
namespace {

using model::LocalMidnight;
using model::TimePoint;
using namespace std::chrono_literals;

// The timed services' stand-in with a step run once right after pricing
// has read the settleable services: the last read of pricing, so the step
// changes what the checkout's transaction then finds.
class HookedTimedSource final : public repository::TimedServiceSource {
public:
    explicit HookedTimedSource(std::shared_ptr<platform::sql::DB> db) : inner_(std::move(db)) {}

    Result<std::vector<model::TimedService>> FindSettleableByIDs(uint64_t memberID,
                                                                 const std::vector<uint64_t>& ids) const override {
        // The rows are read before the step runs, so the caller goes on with what was true before
        // the change.
        auto found = inner_.FindSettleableByIDs(memberID, ids);
        // The hook is emptied before it is called. A step may check out through the same service
        // and so come back into this method; with the hook still set it would call itself without
        // end.
        if (auto step = std::exchange(afterFind, nullptr)) step();
        return found;
    }
    Result<repository::TimedBillingResult> ComputeTimedBilling(
        int64_t seconds, const repository::TimedBillingParams& p) const override {
        return inner_.ComputeTimedBilling(seconds, p);
    }

    // Armed by a test just before a checkout and used up by the next read. It is mutable because
    // the interface's read method is const.
    mutable std::function<void()> afterFind;

private:
    testing::FakeTimedServiceSource inner_;
};

// A checkout that went through gives a marker that equals no refusal text, so an unexpected
// success shows up in the failed comparison.
std::string Refused(const Result<BillResponse>& r) { return r ? "(checked out)" : r.error().Text(); }

class CheckoutTest : public testing::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        // The repositories below are built on tdb_.db, so the setup stops here unless Ready()
        // holds.
        if (!Ready()) return;
        items_ = repository::NewConsumeItemRepository(tdb_.db, clock_);
        bills_ = repository::NewBillRepository(tdb_.db, clock_);
        // Kept under its concrete type, because tests arm the hook on the same object the service
        // reads from.
        timed_ = std::make_shared<HookedTimedSource>(tdb_.db);
        svc_ = NewBillService(bills_, repository::NewMemberRepository(tdb_.db, clock_), items_, timed_,
                              repository::NewEmployeeRepository(tdb_.db, base::SystemClock()),
                              NewGiftGrantService(repository::NewGiftGrantRepository(tdb_.db, clock_), items_,
                                                  config_.cfg, clock_),
                              config_.cfg, clock_);
        // Prices are given as walk-in first, member second: this item costs a walk-in 9,000 and a
        // member 8,000.
        item_ = testing::InsertItem(*tdb_.db, "精洗", 9000, 8000);
        wash_ = testing::InsertItem(*tdb_.db, "洗车", 5000, 4000);
        // A balance of 5,000 is less than the item's 8,000, so this member needs at least 3,000
        // from outside to buy it.
        member_ = AddMember("13800000001", 5000);
    }

    uint64_t AddMember(std::string phone, int64_t balance) {
        return testing::InsertMemberWithBalance(*tdb_.db, std::move(phone), balance);
    }
    model::Member Member(uint64_t id) { return testing::StoredMember(*tdb_.db, id); }
    int64_t Count(const char* table) { return testing::CountRows(*tdb_.db, table); }
    // Expects exactly one trade per bill. On any other count it records a failure and returns an
    // empty trade, so the caller's comparisons can go on; an ASSERT cannot be used in a function
    // that returns a value.
    model::Trade TradeOf(uint64_t billID) {
        auto rows = model::Select<model::Trade>(*tdb_.db, "`bill_id` = ?", {billID});
        EXPECT_TRUE(rows && rows->size() == 1) << "bill " << billID;
        return rows && rows->size() == 1 ? rows->front() : model::Trade{};
    }

    // One line of the 8,000 fen item for the member (walk-in: 9,000).
    BillCheckoutRequest Sale(uint64_t member, int64_t cash, std::string channel = "wechat") {
        BillCheckoutRequest in;
        in.MemberID = member;
        in.Items = {{item_, 1, std::nullopt}};
        in.CashPay = cash;
        in.PayChannel = model::PayChannel(channel);
        return in;
    }
    // An item of 0 means the wash here, so a request that really carries item id 0 has to be
    // changed after this call.
    TimesCardCheckoutRequest CardUse(uint64_t card, int64_t uses, uint64_t item = 0) {
        return {member_, item == 0 ? wash_ : item, card, uses, 0, {}, std::nullopt};
    }
    static testing::TimesCardRow Row() { return {}; }
    // A card of the member from March 1st unless the row says otherwise.
    uint64_t Card(testing::TimesCardRow row) {
        // Fields left at their defaults are filled in and set ones are kept, so a row can name
        // another member or start date.
        if (row.MemberID == 0) row.MemberID = member_;
        if (row.StartDate == TimePoint{}) row.StartDate = LocalMidnight(2026, 3, 1);
        return testing::InsertTimesCard(*tdb_.db, row);
    }

    base::FakeClock clock_{LocalMidnight(2026, 3, 10) + 15h};
    testing::TempConfig config_;
    std::shared_ptr<repository::ConsumeItemRepository> items_;
    std::shared_ptr<repository::BillRepository> bills_;
    std::shared_ptr<HookedTimedSource> timed_;
    std::shared_ptr<BillService> svc_;
    uint64_t item_ = 0, wash_ = 0, member_ = 0;
};

TEST_P(CheckoutTest, TheBalancePaysWhatTheOutsideChannelDoesNot) {
    // 8,000 less the 3,000 from outside leaves 5,000, exactly what the member has: a balance may
    // be spent down to 0.
    auto bill = svc_->Checkout(Sale(member_, 3000), 1);
    ASSERT_TRUE(bill) << bill.error().Text();
    EXPECT_EQ(bill->PaidAmount, 8000);
    EXPECT_EQ(bill->CashPay, 3000);
    EXPECT_EQ(bill->PreBalance, 5000);
    EXPECT_EQ(bill->PostBalance, 0);
    // The relations are filled by the read after the commit, so these two checks show that the
    // answer came from ReadBack's stored bill and not from the inserted one.
    EXPECT_EQ(bill->Member.ID, member_) << "read back with its relations";
    EXPECT_EQ(bill->Admin.ID, 1u);
    ASSERT_EQ(bill->Items.size(), 1u);
    EXPECT_EQ(Member(member_).Balance, 0);
    const model::Trade t = TradeOf(bill->ID);
    // The balance delta is signed from the member's side, hence negative for a sale, while money
    // coming in from outside is positive.
    EXPECT_EQ(t.BalanceDelta, -5000);
    EXPECT_EQ(t.CashDelta, 3000);
    EXPECT_EQ(t.PreBalance, 5000);
    EXPECT_EQ(t.PostBalance, 0);
    EXPECT_EQ(t.PayChannel, "wechat");
}

TEST_P(CheckoutTest, RefusedPaymentsWriteNothing) {
    const uint64_t poor = AddMember("13800000002", 5000);
    // With a negative balance even a sale paid wholly outside is refused: it would take 0 from the
    // balance, and -200 does not cover 0.
    const uint64_t negative = AddMember("13800000003", -200);
    struct Case {
        const char* name;
        BillCheckoutRequest in;
        std::string text;
    };
    // Where a limit is tested, the amounts miss it by one fen: 8,000 - 2,999 = 5,001 against a
    // balance of 5,000, 8,001 against 8,000 paid, and 8,999 against the walk-in's 9,000. The texts
    // are spelled out in full, so a changed wording fails here.
    const std::vector<Case> cases = {
        {"cash 2,999 leaves 5,001 for a balance of 5,000", Sale(poor, 2999), "会员余额不足，无法完成本次结账"},
        {"a negative balance, everything paid outside", Sale(negative, 8000), "会员余额不足，无法完成本次结账"},
        {"cash below 0", Sale(poor, -1), "现金支付金额不能小于 0 或超过实付金额"},
        {"cash above the paid amount", Sale(poor, 8001), "现金支付金额不能小于 0 或超过实付金额"},
        {"a walk-in paying less than all outside", Sale(0, 8999), "散客不可使用余额，外部收款金额须为实付金额 9000 分"},
        {"an unknown channel", Sale(poor, 3000, "card"), "收款方式不合法"},
        {"a member that does not exist", Sale(999, 0), "会员不存在"},
    };
    for (const auto& c : cases) {
        auto bill = svc_->Checkout(c.in, 1);
        ASSERT_FALSE(bill) << c.name;
        EXPECT_EQ(bill.error().Text(), c.text) << c.name;
    }
    // The walk-in refusal is built with its amount at run time and wraps the fixed error as its
    // cause, so callers can still match it with Is().
    auto walkIn = svc_->Checkout(Sale(0, 1), 1);
    ASSERT_FALSE(walkIn);
    EXPECT_TRUE(walkIn.error().Is(ErrWalkInCashMismatch)) << "the amount is in the text, the identity stays";
    EXPECT_EQ(Count("bills"), 0);
    EXPECT_EQ(Count("trades"), 0);
    EXPECT_EQ(Member(poor).Balance, 5000);
    EXPECT_EQ(Member(negative).Balance, -200);
    // A refused sale must not count as the member's last purchase either.
    EXPECT_FALSE(Member(negative).LastConsumeAt);
}

TEST_P(CheckoutTest, OnlyAnOutsidePartHasAChannel) {
    const uint64_t rich = AddMember("13800000004", 50000);
    // Asks for wechat while paying nothing from outside; the service replaces the channel with
    // cash, in the bill and in the trade.
    auto fromBalance = svc_->Checkout(Sale(rich, 0, "wechat"), 1);
    ASSERT_TRUE(fromBalance) << fromBalance.error().Text();
    EXPECT_EQ(fromBalance->PayChannel, "cash");
    EXPECT_EQ(TradeOf(fromBalance->ID).PayChannel, "cash");
    EXPECT_EQ(TradeOf(fromBalance->ID).CashDelta, 0);

    auto allOutside = svc_->Checkout(Sale(rich, 8000, "alipay"), 1);
    ASSERT_TRUE(allOutside) << allOutside.error().Text();
    EXPECT_EQ(allOutside->PayChannel, "alipay");
    EXPECT_EQ(TradeOf(allOutside->ID).BalanceDelta, 0);
    // 50,000 less one sale of 8,000.
    EXPECT_EQ(Member(rich).Balance, 42000) << "only the first sale took from the balance";
    EXPECT_EQ(Member(rich).LastConsumeAt, clock_.Now());

    // 900 fen rounded down to tens pays nothing, so nothing comes in.
    BillCheckoutRequest zero = Sale(0, 0, "bank");
    // Without items the total given in the request is what gets priced. CashPay is 0 and so is the
    // amount after rounding, which meets the rule that a walk-in pays exactly the paid amount
    // outside.
    zero.Items.clear();
    zero.TotalAmount = 900;
    zero.RoundingType = model::RoundingType("ten");
    auto walkIn = svc_->Checkout(zero, 1);
    ASSERT_TRUE(walkIn) << walkIn.error().Text();
    EXPECT_EQ(walkIn->PaidAmount, 0);
    EXPECT_EQ(walkIn->PayChannel, "cash");
    EXPECT_TRUE(walkIn->Items.empty()) << "a custom amount has no lines";
    const model::Trade t = TradeOf(walkIn->ID);
    EXPECT_EQ(t.PreBalance, 0);
    EXPECT_EQ(t.PostBalance, 0);
    EXPECT_EQ(t.BalanceDelta, 0);
}

TEST_P(CheckoutTest, WhatChangedSincePricingAsksForARefresh) {
    const uint64_t rich = AddMember("13800000005", 50000);
    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    // Settling this service costs 4,560, and that is the one sale in this test that may reach the
    // balance.
    const uint64_t service = testing::InsertEndedTimedService(*tdb_.db, rich, 4560);
    const uint64_t grant = testing::InsertGrant(*tdb_.db, rich, item_, 3, std::nullopt, LocalMidnight(2026, 1, 1));
    BillCheckoutRequest withTimed = Sale(rich, 0);
    withTimed.TimedServiceIDs = {service};
    withTimed.Items = {{item_, 2, std::nullopt}};

    // Another till settles the same service between this one's pricing and
    // its transaction.
    timed_->afterFind = [&] {
        // This inner checkout passes through the hooked source as well. The hook is already empty
        // by then, so it completes and settles the service first.
        BillCheckoutRequest other = Sale(rich, 0);
        other.Items.clear();
        other.TimedServiceIDs = {service};
        ASSERT_TRUE(svc_->Checkout(other, 1));
    };
    auto twice = svc_->Checkout(withTimed, 1);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().Text(), "计时服务已被其他账单结算，请刷新后重试");
    // The one bill is the inner sale's. The outer checkout was refused in its transaction and left
    // nothing behind.
    EXPECT_EQ(Count("bills"), 1);
    EXPECT_EQ(Member(rich).Balance, 50000 - 4560);

    struct Case {
        const char* name;
        std::function<void()> meanwhile;
    };
    // Partly spent first: once voided, the grant is offered to no cart.
    const std::vector<Case> cases = {
        {"the grant partly spent elsewhere", [&] { testing::InsertBillSpending(*tdb_.db, rich, grant, item_, 2); }},
        {"the grant voided by a recharge cancel",
         [&] {
             ASSERT_TRUE(tdb_.db->Exec("UPDATE `gift_grants` SET `status` = ? WHERE `id` = ?",
                                       {model::GiftGrantStatus::kCanceled, grant}));
         }},
    };
    // The first service is settled by now, so the gift cases need an unsettled one of their own.
    // It also keeps the hooked read part of their pricing.
    const uint64_t fresh = testing::InsertEndedTimedService(*tdb_.db, rich, 4560);
    withTimed.TimedServiceIDs = {fresh};
    for (const auto& c : cases) {
        // Armed anew for each case, because the read in a checkout uses the hook up.
        timed_->afterFind = c.meanwhile;
        auto bill = svc_->Checkout(withTimed, 1);
        ASSERT_FALSE(bill) << c.name;
        EXPECT_EQ(bill.error().Text(), "赠送权益已变化，请刷新后重试") << c.name;
        EXPECT_EQ(Member(rich).Balance, 50000 - 4560) << c.name;
        // The same transaction would have settled this service. Finding it unsettled shows that
        // the gift refusal undoes the whole sale and not just the gift part.
        auto s = model::FindByID<model::TimedService>(*tdb_.db, fresh);
        ASSERT_TRUE(s && *s);
        EXPECT_EQ((*s)->SettleStatus, model::TimedSettleStatus::kUnsettled) << c.name;
    }

    PendingOrderSaveRequest hold;
    hold.MemberID = rich;
    hold.Items = {{item_, 1, std::nullopt}};
    auto held = svc_->SavePendingOrder(hold, 1, "admin");
    ASSERT_TRUE(held) << held.error().Text();
    // No hook is needed here: Checkout passes the held order's id straight to the transaction
    // without looking at it earlier, so an order finished beforehand is refused at the same point.
    ASSERT_TRUE(bills_->CancelPendingOrder(held->ID, 1)) << "another till finished with it";
    BillCheckoutRequest resumed = Sale(rich, 0);
    resumed.PendingOrderID = held->ID;
    auto gone = svc_->Checkout(resumed, 1);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().Text(), "挂单不存在或已结账/已取消，请刷新待结账单");
    EXPECT_EQ(Member(rich).Balance, 50000 - 4560);
}

TEST_P(CheckoutTest, StaffAndTheirCommissionGoWithTheTrade) {
    model::Employee e;
    e.Name = "小王";
    ASSERT_TRUE(model::Insert(*tdb_.db, e, base::SystemClock().Now()));
    BillCheckoutRequest in = Sale(member_, 3000);
    in.EmployeeIDs = {e.ID};
    PrepaidCommissionInput draft;
    draft.PerformanceMode = model::CommissionPerformanceMode(model::CommissionPerformanceMode::kActual);
    draft.CommissionMode = model::CommissionMode(model::CommissionMode::kRatio);
    // 1,000 basis points are 10%, and the share of 10,000 gives this employee all of it: 8,000 *
    // 1,000 / 10,000 = 800.
    draft.CommissionRateBp = 1000;
    draft.Shares = {{e.ID, 10000}};
    in.Commission = draft;
    auto bill = svc_->Checkout(in, 1);
    ASSERT_TRUE(bill) << bill.error().Text();
    const uint64_t trade = TradeOf(bill->ID).ID;
    auto staff = model::Select<model::TradeEmployee>(*tdb_.db, "`trade_id` = ?", {trade});
    ASSERT_TRUE(staff);
    ASSERT_EQ(staff->size(), 1u);
    EXPECT_EQ(staff->front().EmployeeName, "小王");
    EXPECT_EQ(staff->front().CommissionAmount, 800) << "10% of the 8,000 actually paid";
    auto commission = model::Select<model::TradeCommission>(*tdb_.db, "`trade_id` = ?", {trade});
    ASSERT_TRUE(commission);
    ASSERT_EQ(commission->size(), 1u);
    // The base is the whole paid amount, 5,000 from the balance and 3,000 from outside.
    EXPECT_EQ(commission->front().PerformanceAmount, 8000);

    // The first sale has emptied the balance, so this one could not be paid either. The refusal is
    // about the employee because the staff is planned before the transaction looks at the balance.
    in.EmployeeIDs = {e.ID + 100};
    auto missing = svc_->Checkout(in, 1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "所选员工不存在或已被删除，请重新选择");
}

TEST_P(CheckoutTest, AReadBackThatFailsStillAnswersTheSale) {
    // The operator's account is only read back, never written by a walk-in
    // checkout: without its table the sale commits and the read fails.
    ASSERT_TRUE(tdb_.db->Exec("ALTER TABLE `admins` RENAME TO `admins_away`"));
    auto bill = svc_->Checkout(Sale(0, 9000), 1);
    // The table gets its name back before the result is checked, so a failed assertion does not
    // leave the database without it.
    ASSERT_TRUE(tdb_.db->Exec("ALTER TABLE `admins_away` RENAME TO `admins`"));
    ASSERT_TRUE(bill) << bill.error().Text();
    EXPECT_NE(bill->ID, 0u);
    EXPECT_EQ(bill->PaidAmount, 9000);
    // This is what tells the two answers apart: a successful read would have filled in the
    // operator.
    EXPECT_EQ(bill->Admin.ID, 0u) << "as inserted, without relations";
    EXPECT_EQ(Count("bills"), 1);
}

TEST_P(CheckoutTest, ACardCheckoutOfThreeUsesAtTheMemberPrice) {
    // Both end days count: March 1st to April 1st is 31 + 1 = 32 days, the number in the
    // description below.
    const uint64_t card = Card(Row().Uses(10).Through(LocalMidnight(2026, 4, 1)));
    auto bill = svc_->CheckoutWithTimesCard(CardUse(card, 3), 1);
    ASSERT_TRUE(bill) << bill.error().Text();
    // 3 uses at the member price of 4,000 make 12,000. The card covers all of it, so the paid
    // amount is 0 and the balance of 5,000 stays the same before and after.
    EXPECT_EQ(bill->TotalAmount, 12000);
    EXPECT_EQ(bill->CardDeductAmt, 12000);
    EXPECT_EQ(bill->PaidAmount, 0);
    EXPECT_EQ(bill->CashPay, 0);
    EXPECT_EQ(bill->DiscountRate, 10000);
    EXPECT_EQ(bill->RoundingType, "fen");
    EXPECT_EQ(bill->PayChannel, "cash");
    EXPECT_EQ(bill->PreBalance, 5000);
    EXPECT_EQ(bill->PostBalance, 5000);
    EXPECT_EQ(bill->TimesCardID, card);
    EXPECT_EQ(bill->TimesCardDesc,
              "洗车卡 · 10次·自定义32天卡 2026-03-01~2026-04-01");
    ASSERT_EQ(bill->Items.size(), 1u);
    EXPECT_EQ(bill->Items[0].Quantity, 3);
    EXPECT_EQ(bill->Items[0].UnitPrice, 4000);
    EXPECT_EQ(bill->Items[0].PriceType, "member");
    const model::Trade t = TradeOf(bill->ID);
    EXPECT_EQ(t.Type, model::TradeAction::kTimesCardConsume);
    EXPECT_EQ(t.CardDelta, 12000);
    EXPECT_EQ(t.BalanceDelta, 0);
    EXPECT_EQ(t.PayChannel, "cash");
    EXPECT_EQ(t.TimesCardID, card);
    // The trade carries the same description as the bill.
    EXPECT_EQ(t.CardDesc, bill->TimesCardDesc);
    EXPECT_EQ(t.PreBalance, 5000);
    EXPECT_EQ(Member(member_).Balance, 5000);
}

TEST_P(CheckoutTest, ACardThatCannotTakeTheUsesWritesNothing) {
    const TimePoint today = LocalMidnight(2026, 3, 10);
    // 9 of 10 uses are spent, so a single use is still possible. That lets the cases below ask for
    // 1 use and be refused for their own reason alone.
    const uint64_t nineUsed = Card(Row().Uses(10));
    ASSERT_TRUE(svc_->CheckoutWithTimesCard(CardUse(nineUsed, 9), 1));
    // Limited to 2 uses a day and with both spent today, so the next one fails on the daily limit.
    const uint64_t twoToday = Card(Row().PerDay(2));
    ASSERT_TRUE(svc_->CheckoutWithTimesCard(CardUse(twoToday, 2), 1));
    const uint64_t other = AddMember("13800000008", 0);
    const uint64_t voided = Card(Row());
    testing::VoidTimesCard(*tdb_.db, voided);
    const uint64_t disabled = testing::InsertItem(*tdb_.db, "停用项目", 100, 100, false);
    // An order created and cancelled on the spot; its id exists but can no longer be checked out.
    const uint64_t heldGone = [&] {
        model::PendingOrder o;
        EXPECT_TRUE(bills_->CreatePendingOrder(o));
        EXPECT_TRUE(bills_->CancelPendingOrder(o.ID, 1));
        return o.ID;
    }();
    auto withOrder = [&](TimesCardCheckoutRequest in) {
        in.PendingOrderID = heldGone;
        return in;
    };
    auto ofMember = [&](TimesCardCheckoutRequest in, uint64_t member) {
        in.MemberID = member;
        return in;
    };
    struct Case {
        const char* name;
        TimesCardCheckoutRequest in;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"2 uses of the last one", CardUse(nineUsed, 2), "该计次卡可用次数不足"},
        {"a third use today of a limit of 2", CardUse(twoToday, 1), "该计次卡今日可用次数不足"},
        {"a card starting tomorrow", CardUse(Card(Row().From(today + 24h)), 1), "该计次卡当前不可使用（未生效或已过期）"},
        {"a card that expired yesterday", CardUse(Card(Row().Through(today - 24h)), 1),
         "该计次卡当前不可使用（未生效或已过期）"},
        {"an item the card does not cover", CardUse(Card(Row().For({item_})), 1), "该计次卡不适用于所选消费项目"},
        {"another member's card", ofMember(CardUse(nineUsed, 1), other), "计次卡不存在或已作废"},
        {"a voided card", CardUse(voided, 1), "计次卡不存在或已作废"},
        {"a held order finished elsewhere", withOrder(CardUse(nineUsed, 1)), "挂单不存在或已结账/已取消，请刷新待结账单"},
        {"a disabled item", CardUse(nineUsed, 1, disabled), "所选消费项目已停用，不可用于结账"},
        {"item 0", [&] {
             auto in = CardUse(nineUsed, 1);
             in.ItemID = 0;
             return in;
         }(), "消费项目不存在"},
        {"no uses", CardUse(nineUsed, 0), "本次使用次数必须大于 0"},
        {"no member", ofMember(CardUse(nineUsed, 1), 0), "会员不存在"},
        {"a member that does not exist", ofMember(CardUse(nineUsed, 1), 999), "会员不存在"},
    };
    // Counted after the table is built, since the setup sales above have already written bills.
    // From here on the numbers must not move.
    const int64_t bills = Count("bills"), lines = Count("bill_items"), trades = Count("trades");
    for (const auto& c : cases) {
        auto bill = svc_->CheckoutWithTimesCard(c.in, 1);
        ASSERT_FALSE(bill) << c.name;
        EXPECT_EQ(bill.error().Text(), c.text) << c.name;
    }
    EXPECT_EQ(Count("bills"), bills);
    EXPECT_EQ(Count("bill_items"), lines);
    EXPECT_EQ(Count("trades"), trades);
}

TEST_P(CheckoutTest, UsesComeBackWithACancelAndTheDailyLimitWithMidnight) {
    const uint64_t card = Card(Row().Uses(10));
    ASSERT_TRUE(svc_->CheckoutWithTimesCard(CardUse(card, 8), 1));
    // Uses spent: 8 + 1 = 9, which leaves 1, so the request for 2 is refused. This single-use bill
    // is kept in hand because it is the one cancelled next.
    auto last = svc_->CheckoutWithTimesCard(CardUse(card, 1), 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(Refused(svc_->CheckoutWithTimesCard(CardUse(card, 2), 1)), "该计次卡可用次数不足");
    // Changing the bill's status is enough to free its use: what is left is worked out from the
    // bills, 10 - 8 = 2, and not from a counter that would need to be put back.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `bills` SET `status` = ? WHERE `id` = ?",
                              {model::BillStatus::kCanceled, last->ID}));
    EXPECT_TRUE(svc_->CheckoutWithTimesCard(CardUse(card, 2), 1)) << "the cancelled use is back";

    const uint64_t daily = Card(Row().PerDay(2));
    ASSERT_TRUE(svc_->CheckoutWithTimesCard(CardUse(daily, 2), 1));
    // One second before midnight the 2 uses from 15:00 still fill the day's limit; at midnight the
    // count starts again.
    clock_.Set(LocalMidnight(2026, 3, 11) - 1s);
    EXPECT_EQ(Refused(svc_->CheckoutWithTimesCard(CardUse(daily, 1), 1)), "该计次卡今日可用次数不足");
    clock_.Set(LocalMidnight(2026, 3, 11));
    EXPECT_TRUE(svc_->CheckoutWithTimesCard(CardUse(daily, 1), 1));

    const uint64_t endsToday = Card(Row().Through(LocalMidnight(2026, 3, 11)));
    // The end date is stored as the midnight that begins March 11th, but the card must still work
    // in the last second of that day.
    clock_.Set(LocalMidnight(2026, 3, 11) + 23h + 59min + 59s);
    EXPECT_TRUE(svc_->CheckoutWithTimesCard(CardUse(endsToday, 1), 1)) << "the expiry day is a whole valid day";
}

// Tills checking the same few members out at once, more often than their
// balances allow, with walk-in sales between: on SQLite the writers waiting
// share commits, and the refused checkouts are parts undone inside them.
// Each member ends at a balance of 0 with every affordable sale booked once.
TEST_P(CheckoutTest, ConcurrentCheckoutsOfOneMemberAddUp) {
    // 6 tills with 10 turns make 60 attempts: 14 walk-ins, 30 for the first member and 16 for the
    // second. Each member can pay for 12, so both run out. When these numbers change, each member
    // must still get at least 12 attempts, or the final balance is not 0.
    constexpr int kAffordable = 12, kTills = 6, kEach = 10;
    // The fixture's member holds a balance no trade gave it; it takes no
    // part here, and must not trip the ledger's check.
    ASSERT_TRUE(tdb_.db->Exec("UPDATE `members` SET `balance` = 0 WHERE `id` = ?", {member_}));
    std::vector<uint64_t> members;
    for (int m = 0; m < 2; ++m) {
        members.push_back(testing::InsertMember(*tdb_.db, "1390000100" + std::to_string(m)));
        // 12 * 8,000 = 96,000 fen, booked as a recharge so that the balance has a trade behind it
        // for the ledger check.
        testing::InsertRecharge(*tdb_.db, members.back(), kAffordable * 8000, clock_.Now() - 1h);
    }
    std::atomic<int> booked{0}, walkIns{0}, unexpected{0};
    std::vector<std::thread> tills;
    for (int t = 0; t < kTills; ++t) {
        tills.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Both choices depend on t + i alone, so the mix is the same in each run and just
                // the order of the threads varies. For example, t = 1 and i = 2 give 3, a walk-in,
                // while i = 3 gives 4 and the first member.
                const bool walkIn = (t + i) % 4 == 3;
                auto b = svc_->Checkout(Sale(walkIn ? 0 : members[static_cast<size_t>(t + i) % members.size()],
                                             walkIn ? 9000 : 0, walkIn ? "cash" : "wechat"),
                                      1);
                // A refusal is expected in one case alone, a member whose balance is short. A
                // refused walk-in or any other error counts as unexpected.
                if (b) {
                    ++(walkIn ? walkIns : booked);
                } else if (walkIn || !b.error().Is(ErrCheckoutBalanceShort)) {
                    ADD_FAILURE() << b.error().Text();
                    ++unexpected;
                }
            }
        });
    }
    for (auto& t : tills) t.join();
    EXPECT_EQ(unexpected, 0);
    // 12 * 2 = 24 member sales, whichever threads got them.
    EXPECT_EQ(booked, kAffordable * static_cast<int>(members.size()));
    for (uint64_t m : members) EXPECT_EQ(Member(m).Balance, 0) << "member " << m;
    // 24 + 14 = 38 bills: the refused checkouts must leave no row, even where they shared a commit
    // with a sale that went through.
    EXPECT_EQ(Count("bills"), booked + walkIns);
    testing::CheckLedgerInvariants(*tdb_.db);
}

// Supplies the parameters that the TEST_P cases of this fixture run with.
TL_INSTANTIATE_FOR_ENGINES(CheckoutTest);

}  // namespace
}  // namespace tellam::service
