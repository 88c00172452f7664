/*
 * Pins the controller's edges: which check answers first, how bad requests are reported, what List
 * fills in, and the JSON the pages receive. Rows are put in place with the fixture's helpers or
 * the service itself, so the reads can be tested without a checkout. Refusals are told apart by
 * their exact text or by field path, and where it matters the tests also check that nothing was
 * sold, changed or copied. The key lists at the end come from the types alone and need no data.
 */
#include "controller/bill/testing/bill_controller_fixture.h"

namespace tellam::controller {
namespace {

TEST_P(BillControllerTest, EveryMethodRefusesWithoutALoginBeforeLookingAtTheRequest) {
    service::PendingOrderSaveRequest hold;
    hold.Items = {{item_, 1, std::nullopt}};
    // Saved through the service, which takes the operator as an argument, so that a real order
    // exists once the session is cleared.
    auto saved = bills_->SavePendingOrder(hold, 1, "admin");
    ASSERT_TRUE(saved) << saved.error().Text();
    const uint64_t order = saved->ID;
    ASSERT_TRUE(s_.session->Clear());
    BillListRequest badPage;
    // One above the limit of 100, so this list call would fail validation if the login were not
    // checked first.
    badPage.PageSize = 101;
    // Many of these requests are bad on purpose: an ID of 0 or an empty body would bring a
    // different error if another check ran ahead of the login.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"Calculate", [&] { return Outcome(c_->Calculate({})); }},
        {"Checkout", [&] { return Outcome(c_->Checkout(WalkIn())); }},
        {"CheckoutWithTimesCard", [&] { return Outcome(c_->CheckoutWithTimesCard({})); }},
        {"List", [&] { return Outcome(c_->List(badPage)); }},
        {"Get", [&] { return Outcome(c_->Get(0)); }},
        {"CopyMessage", [&] { return Outcome(c_->CopyMessage(0)); }},
        {"Cancel", [&] { return c_->Cancel({}); }},
        {"Refund", [&] { return c_->Refund({}); }},
        {"Delete", [&] { return c_->Delete(0); }},
        {"SavePendingOrder", [&] { return Outcome(c_->SavePendingOrder(Held(order, {}, 100))); }},
        {"ListPendingOrders", [&] { return Outcome(c_->ListPendingOrders()); }},
        {"CancelPendingOrder", [&] { return c_->CancelPendingOrder({order}); }},
    };
    for (const auto& [name, call] : calls) {
        Status st = call();
        ASSERT_FALSE(st) << name;
        // The text matters: a validation error would also count as a failure.
        EXPECT_EQ(st.error().Text(), "未登录") << name;
    }
    s_.LogIn(1);
    auto held = c_->ListPendingOrders();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 1u);
    EXPECT_EQ((*held)[0].Mode, "items") << "the held order was not touched";
    EXPECT_EQ(Bills(), 0);
}

TEST_P(BillControllerTest, RequestsAreCheckedWithTheirLabels) {
    auto fieldsOf = [](const Status& st) { return FieldErrors(st); };
    auto drop = [](const auto& r) { return Outcome(r); };

    BillListRequest list;
    list.PageSize = 101;
    EXPECT_EQ(fieldsOf(drop(c_->List(list))), (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"}}));

    PendingOrderSaveRequest save;
    // One more than the 100 allowed; the rounding type is wrong too, and both errors come back
    // from one check.
    save.TimedServiceIDs.assign(101, 1);
    save.RoundingType = model::RoundingType("cent");
    EXPECT_EQ(fieldsOf(drop(c_->SavePendingOrder(save))),
              (std::vector<FieldError>{{"timedServiceIds", "计时服务最多只能包含100项"},
                                       {"roundingType", "抹零类型必须是[ten yuan jiao fen]中的一个"}}));
    EXPECT_EQ(fieldsOf(c_->CancelPendingOrder({0})), (std::vector<FieldError>{{"id", "挂单为必填字段"}}));

    BillCheckoutRequest checkout = WalkIn();
    // The item from WalkIn is good and sits at index 0, so the errors start at items[1].
    checkout.Items.push_back({item_, 1000, 1000});
    checkout.EmployeeIDs = {3, 3};
    // The mode "ratio" passes; the guessed performance mode, the rate of 20000, employee 0 and the
    // share of 10001 do not.
    checkout.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("guess"), 0, model::CommissionMode("ratio"),
                                                 20000, 0, {{0, 10001}}};
    const std::vector<FieldError> refused = fieldsOf(drop(c_->Checkout(checkout)));
    std::vector<std::string> paths;
    for (const auto& e : refused) paths.push_back(e.Field);
    EXPECT_EQ(paths, (std::vector<std::string>{"items[1].quantity", "items[1].giftTimes", "employeeIds",
                                               "commission.performanceMode", "commission.commissionRateBp",
                                               "commission.shares[0].employeeId", "commission.shares[0].shareBp"}));
    const std::vector<std::string> labels = {"数量", "赠送抵扣次数", "业绩归属", "业绩金额口径", "提成比例", "员工", "分成比例"};
    // EXPECT_EQ above does not stop the test, so the loop is held to the shorter list and cannot
    // run past either end.
    for (size_t i = 0; i < std::min(labels.size(), refused.size()); ++i) {
        EXPECT_NE(refused[i].Message.find(labels[i]), std::string::npos) << refused[i].Message;
    }
    EXPECT_EQ(Bills(), 0);

    // The 0 in the middle is allowed; only the missing bill and the negative cash are refused.
    EXPECT_EQ(fieldsOf(c_->Refund({0, 0, -1})),
              (std::vector<FieldError>{{"id", "账单为必填字段"}, {"refundCash", "现金退款金额最小只能为1"}}));
    // A use count of 10000 is one over the limit, and the other values pass.
    EXPECT_EQ(fieldsOf(drop(c_->CheckoutWithTimesCard({1, 1, 1, 10000, 0, {}, std::nullopt}))),
              (std::vector<FieldError>{{"useCount", "本次使用次数必须小于或等于9,999"}}));
}

TEST_P(BillControllerTest, AnEmptyIDIsRefusedBeforeAnyRead) {
    EXPECT_EQ(c_->Get(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->CopyMessage(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->Delete(0).error().Text(), "账单ID不能为空");
    EXPECT_EQ(c_->Get(999).error().Text(), "账单不存在");
    EXPECT_TRUE(clipboard_.Entries().empty());
}

TEST_P(BillControllerTest, ListTurnsPageZeroIntoTheFirstTenAndTrimsTheKeyword) {
    for (int i = 0; i < 12; ++i) InsertBill();
    // Page 0 and size 0 become 1 and 10, so 12 bills give a total of 12 and a list of 10.
    auto first = c_->List({});
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Total, 12);
    EXPECT_EQ(first->List.size(), 10u);

    // The size is again unset and becomes 10, which leaves 2 bills for page 2. The total stays 12,
    // as it counts the matches and not the page.
    BillListRequest last;
    last.Page = 2;
    last.Keyword = "  洗车 ";
    auto second = c_->List(last);
    ASSERT_TRUE(second) << second.error().Text();
    EXPECT_EQ(second->Total, 12);
    EXPECT_EQ(second->List.size(), 2u);

    BillListRequest none;
    none.Status = model::BillStatus("refund");
    auto empty = c_->List(none);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Total, 0);
    EXPECT_EQ(infra::validator::Encode(*empty)["list"], json::array()) << "never null";
}

TEST_P(BillControllerTest, TheBillAsThePagesReadIt) {
    // A bill stored with a blank pay channel reads back as "cash".
    const uint64_t cashless = InsertBill([](model::Bill& b) { b.PayChannel = model::PayChannel(""); });
    const uint64_t member = AddMember(0);
    const uint64_t card = InsertBill([&](model::Bill& b) {
        b.MemberID = member;
        // The card covers the full 4000 and nothing is paid, so the balance share must read 0 and
        // not 4000.
        b.TotalAmount = b.CardDeductAmt = 4000;
        b.PaidAmount = b.CashPay = 0;
        b.TimesCardID = 5;
        b.TimesCardDesc = "洗车十次卡 · 剩余 9 次";
    });
    auto plain = c_->Get(cashless);
    ASSERT_TRUE(plain) << plain.error().Text();
    EXPECT_EQ(plain->PayChannel, "cash");
    EXPECT_EQ(plain->BalancePay, 0);
    const json j = infra::validator::Encode(*plain);
    EXPECT_TRUE(j["cancelAdmin"].is_null());
    // A bill without a member still gets a member object with blank fields, while a bill nobody
    // cancelled has null for cancelAdmin.
    EXPECT_EQ(j["member"], (json{{"id", 0}, {"nickname", ""}, {"phone", ""}, {"wechatId", ""}}));
    EXPECT_EQ(j["admin"]["username"], "admin");
    ASSERT_EQ(j["items"].size(), 1u);
    EXPECT_EQ(j["items"][0]["itemName"], "洗车");

    auto carded = c_->Get(card);
    ASSERT_TRUE(carded);
    EXPECT_EQ(carded->BalancePay, 0);
    EXPECT_EQ(carded->Member.ID, member);
    EXPECT_EQ(carded->TimesCardDesc, "洗车十次卡 · 剩余 9 次");
}

TEST_P(BillControllerTest, TheAnswersKeepTheirKeyOrder) {
    // The lists are compared as a whole, so a field that is added, renamed or moved fails here and
    // has to be changed on both sides.
    EXPECT_EQ(DeclaredKeys<BillResponse>(),
              (std::vector<std::string>{"id", "createdAt", "status", "memberId", "member", "totalAmount",
                                        "paidAmount", "discountRate", "discountAmt", "reductionAmt", "roundingType",
                                        "roundingAmt", "balancePay", "cashPay", "payChannel", "preBalance",
                                        "postBalance", "adminId", "admin", "refundBalance", "refundCash",
                                        "cancelRemark", "cancelAdmin", "timesCardId", "timesCardName",
                                        "timesCardDetail", "timesCardDesc", "cardDeductAmt", "giftDeductAmt",
                                        "items"}));
    EXPECT_EQ(DeclaredKeys<BillItemResponse>(),
              (std::vector<std::string>{"id", "itemName", "unitPrice", "priceType", "quantity", "giftTimes",
                                        "sourceType", "sourceId", "sourceDesc"}));
    EXPECT_EQ(DeclaredKeys<service::BillPricing>(),
              (std::vector<std::string>{"memberId", "totalAmount", "discountRate", "discountAmt", "reductionAmt",
                                        "roundingType", "roundingAmt", "balancePay", "cashPay", "paidAmount",
                                        "memberBalance", "giftDeductAmt", "giftItems"}));
    EXPECT_EQ(DeclaredKeys<PendingOrderResponse>(),
              (std::vector<std::string>{"id", "status", "memberId", "memberName", "mode", "totalAmount",
                                        "reductionAmt", "roundingType", "estimatedAmount", "items",
                                        "timedServiceIds", "adminName", "createdAt", "updatedAt"}));
    EXPECT_EQ(DeclaredKeys<BillListResponse>(), (std::vector<std::string>{"total", "list"}));
}

TL_INSTANTIATE_FOR_ENGINES(BillControllerTest);

}  // namespace
}  // namespace tellam::controller
