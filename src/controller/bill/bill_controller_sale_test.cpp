/*
 * Runs sales, copies, held orders and cancels through the controller and checks both the answers
 * and the traces left behind: stored bills, clipboard entries, emitted events and member lookups
 * by the WeChat link. Tests that turn on rights or names log in as a chosen account first, since
 * the controller takes the operator from the session. Counts of events and clipboard entries build
 * up within a test, so later checks reckon with earlier steps.
 */
#include "controller/bill/testing/bill_controller_fixture.h"

namespace tellam::controller {
namespace {

// The same fixture under a suite name of its own: a fixture class is one
// per suite across the program.
class BillSaleTest : public BillControllerTest {};

TEST_P(BillSaleTest, CopyMessageOfARefundedBillAnswersItsTextAndACancelledOneIsRefused) {
    const uint64_t member = AddMember(0, "wx_lee");
    const uint64_t refunded = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        b.Status = model::BillStatus(model::BillStatus::kRefund);
        b.RefundCash = 1000;
    });
    const uint64_t canceled = InsertBill([](model::Bill& b) { b.Status = model::BillStatus(model::BillStatus::kCanceled); });
    // A TimesCardID other than 0 is enough for CopyMessage to choose the times-card wording.
    const uint64_t card = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        b.TimesCardID = 9;
        b.PaidAmount = b.CashPay = 0;
    });

    auto text = c_->CopyMessage(refunded);
    ASSERT_TRUE(text) << text.error().Text();
    const BillResponse bill = *c_->Get(refunded);
    EXPECT_EQ(*text, message_->Build(bill));
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_lee", *text}));

    EXPECT_EQ(c_->CopyMessage(canceled).error().Text(), "已撤销的账单不支持复制");
    // The two entries are those of the refunded bill's copy.
    EXPECT_EQ(Copied().size(), 2u) << "nothing copied for a cancelled bill";

    auto cardText = c_->CopyMessage(card);
    ASSERT_TRUE(cardText);
    EXPECT_EQ(*cardText, message_->BuildTimesCard(*c_->Get(card)));

    const uint64_t walkIn = InsertBill();
    // CopyMessage has to report this failed write, where a checkout would ignore it and still
    // succeed.
    clipboard_.FailNext(Error::New("剪贴板被占用"));
    EXPECT_EQ(c_->CopyMessage(walkIn).error().Text(), "写入剪贴板失败");
}

TEST_P(BillSaleTest, HeldOrdersCarryTheOperatorsDisplayName) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    // Set before the login, as the held order gets its name from the session.
    ASSERT_TRUE(db_->Exec("UPDATE `admins` SET `nickname` = ? WHERE `id` = ?", {std::string("小李"), cashier}));
    s_.LogIn(cashier);
    auto saved = c_->SavePendingOrder(Held(0, {{item_, 2, std::nullopt}}, 0));
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(saved->AdminName, "小李");
    EXPECT_EQ(saved->Status, "pending");
    ASSERT_EQ(saved->Items.size(), 1u);
    EXPECT_EQ(saved->Items[0].Quantity, 2);
    EXPECT_EQ(infra::validator::Encode(*saved)["timedServiceIds"], json::array());

    // Without a nickname, the user name.
    ASSERT_TRUE(db_->Exec("UPDATE `admins` SET `nickname` = '' WHERE `id` = 1"));
    s_.LogIn(1);
    // No items and an amount of 5000 make this an order in amount mode.
    auto other = c_->SavePendingOrder(Held(0, {}, 5000));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->AdminName, "admin");
    EXPECT_EQ(other->Mode, "amount");

    // Account 1 cancels what the cashier held, so cancelling is not tied to who held the order;
    // the second cancel finds nothing left to cancel.
    ASSERT_TRUE(c_->CancelPendingOrder({saved->ID}));
    EXPECT_EQ(c_->CancelPendingOrder({saved->ID}).error().Text(), "挂单不存在或已取消");
    auto held = c_->ListPendingOrders();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].ID, other->ID);
}

// The checkouts themselves.

TEST_P(BillSaleTest, ACommissionNeedsAManagerWhileNamingStaffDoesNot) {
    const uint64_t cashier = s_.AddAccount("cashier1", "cashier");
    const uint64_t employee = AddEmployee("张三");
    s_.LogIn(cashier);
    BillCheckoutRequest r = WalkIn();
    r.EmployeeIDs = {employee};
    r.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0,
                                          model::CommissionMode("fixed"), 0, 500, {{employee, 10000}}};
    // The manager error, and not field errors, shows that the draft passed validation, which runs
    // first; the refusal comes before the write, so there is no bill and no copy.
    auto refused = c_->Checkout(r);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Text(), "仅店长可使用该功能");
    EXPECT_EQ(Bills(), 0);
    EXPECT_TRUE(clipboard_.Entries().empty());

    // Same request with only the commission gone: the named employee stays and the sale goes
    // through.
    r.Commission.reset();
    auto sold = c_->Checkout(r);
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->AdminID, cashier);
    EXPECT_EQ(Bills(), 1);
}

TEST_P(BillSaleTest, SettlingTimedServicesRaisesOneEventHoweverManyLines) {
    const uint64_t member = AddMember(50000);
    const uint64_t a = testing::InsertEndedTimedService(*db_, member, 2000);
    const uint64_t b = testing::InsertEndedTimedService(*db_, member, 3000);
    BillCheckoutRequest plain;
    plain.MemberID = member;
    plain.Items = {{item_, 1, std::nullopt}};
    ASSERT_TRUE(c_->Checkout(plain));
    EXPECT_TRUE(s_.Emitted("timed-service-changed").empty());

    BillCheckoutRequest timed;
    timed.MemberID = member;
    // Two timed services give two bill lines, yet Checkout boils them down to one flag and so one
    // event.
    timed.TimedServiceIDs = {a, b};
    auto sold = c_->Checkout(timed);
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->Items.size(), 2u);
    auto events = s_.Emitted("timed-service-changed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, json(true));
    EXPECT_EQ(events[0].sender, "");
}

TEST_P(BillSaleTest, AWalkInSaleIsCopiedButSentToNoChat) {
    auto sold = c_->Checkout(WalkIn());
    ASSERT_TRUE(sold) << sold.error().Text();
    EXPECT_EQ(sold->BalancePay, 0);
    EXPECT_EQ(sold->PayChannel, "wechat");
    EXPECT_EQ(Copied(), std::vector<std::string>{message_->Build(*sold)}) << "no WeChat ID, only the message";

    // A member's sale is copied behind the WeChat ID and handed to the link,
    // whose task looks the member up; the walk-in sale before it never was.
    const uint64_t member = AddMember(50000, "wx_wang");
    BillCheckoutRequest r;
    r.MemberID = member;
    r.Items = {{item_, 1, std::nullopt}};
    auto memberSale = c_->Checkout(r);
    ASSERT_TRUE(memberSale) << memberSale.error().Text();
    const std::string text = message_->Build(*memberSale);
    // Three entries so far: the walk-in text, then the member's WeChat ID and text.
    EXPECT_EQ(Copied(), (std::vector<std::string>{message_->Build(*sold), "wx_wang", text}));
    if (!text.empty()) {
        // The link looks the member up on a task of its own, so poll: up to 500 waits of 10 ms,
        // about 5 seconds, ending at the first lookup.
        for (int i = 0; i < 500 && lookups_->Looked().empty(); ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(lookups_->Looked(), std::vector<uint64_t>{member});
    } else {
        EXPECT_TRUE(lookups_->Looked().empty()) << "an empty text is never sent";
    }
}

TEST_P(BillSaleTest, ACancelThatReopensTimedServicesRaisesTheEvent) {
    const uint64_t member = AddMember(50000);
    const uint64_t timedID = testing::InsertEndedTimedService(*db_, member, 2000);
    BillCheckoutRequest timed;
    timed.MemberID = member;
    timed.TimedServiceIDs = {timedID};
    auto sold = c_->Checkout(timed);
    ASSERT_TRUE(sold) << sold.error().Text();
    auto plain = c_->Checkout(WalkIn());
    ASSERT_TRUE(plain) << plain.error().Text();
    // The timed checkout has already raised an event, so the cancels are measured against this
    // count.
    const size_t before = s_.Emitted("timed-service-changed").size();

    ASSERT_TRUE(c_->Cancel({plain->ID, "  顾客反悔  "}));
    EXPECT_EQ(s_.Emitted("timed-service-changed").size(), before);
    // The blanks around the remark were trimmed before it was stored.
    EXPECT_EQ(c_->Get(plain->ID)->CancelRemark, "顾客反悔");

    ASSERT_TRUE(c_->Cancel({sold->ID, ""}));
    EXPECT_EQ(s_.Emitted("timed-service-changed").size(), before + 1);
    ASSERT_TRUE(c_->Delete(sold->ID));
    EXPECT_EQ(c_->Get(sold->ID).error().Text(), "账单不存在");
}

// A TEST_P suite runs only when instantiated under its own name; the one for BillControllerTest
// does not cover this suite.
TL_INSTANTIATE_FOR_ENGINES(BillSaleTest);

}  // namespace
}  // namespace tellam::controller
