/*
 * Tests who may call the recharge controller, what it refuses in a request, and what a successful
 * create and list give back. The parameterized tests go through the controller to the database and
 * then count recharges or look at the clipboard, so a refusal is also seen to have written
 * nothing. The row menu is tested apart from the fixture, against a running app whose events are
 * collected by a listener.
 */
#include "controller/recharge/testing/recharge_controller_fixture.h"

namespace tellam::controller {
namespace {

TEST_P(RechargeControllerTest, EveryMethodRefusesWithoutALogin) {
    // Inserted before the session is cleared, so the calls below carry a real id and the missing
    // login is their only reason to fail.
    const uint64_t id = AddRecharge(RechargeSpec());
    ASSERT_TRUE(s_.session->Clear());
    // Outcome reduces the different Result types to a Status, which lets all the calls share one
    // function type.
    const std::vector<std::pair<const char*, std::function<Status()>>> calls = {
        {"Create", [&] { return Outcome(c_->Create(Custom(10000))); }},
        {"List", [&] { return Outcome(c_->List({})); }},
        {"Get", [&] { return Outcome(c_->Get(id)); }},
        {"CopyMessage", [&] { return Outcome(c_->CopyMessage(id)); }},
        {"Cancel", [&] { return c_->Cancel({id, ""}); }},
        {"OpenRechargeWindow", [&] { return c_->OpenRechargeWindow(member_); }},
        {"OpenDetailWindow", [&] { return c_->OpenDetailWindow(id); }},
        {"ShowRechargeWindow", [&] { return c_->ShowRechargeWindow(member_, Present::Yes); }},
    };
    for (const auto& [name, call] : calls) {
        Status st = call();
        ASSERT_FALSE(st) << name;
        EXPECT_EQ(st.error().Text(), "未登录") << name;
    }
    // The one recharge is the inserted row; the refused Create added none.
    EXPECT_EQ(Recharges(), 1);
    EXPECT_TRUE(windows_->requests.empty());
    EXPECT_TRUE(clipboard_.Entries().empty());
}

TEST_P(RechargeControllerTest, RequestsAreCheckedWithTheirLabels) {
    auto fieldsOf = [](const auto& r) { return FieldErrors(Outcome(r)); };

    // Amounts are bounded, so no balance can overflow whatever a page sends.
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10'000'001))),
              (std::vector<FieldError>{{"rechargeAmt", "充值金额必须小于或等于10,000,000"}}));
    // Zero is the smallest gift allowed, so -1 is the first value past the edge.
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10000, -1))), (std::vector<FieldError>{{"giftAmt", "赠送金额最小只能为0"}}));
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10000, 10'000'001))),
              (std::vector<FieldError>{{"giftAmt", "赠送金额必须小于或等于10,000,000"}}));

    RechargeCreateRequest bad = Custom(-5);
    bad.MemberID = 0;
    bad.PayChannel = model::PayChannel("paypal");
    bad.EmployeeIDs = {3, 3};
    // Three faults in one row: no item, 1000 times, and a month 13.
    bad.GiftItems = {{0, 1000, "2026-13-01"}};
    std::vector<std::string> paths;
    for (const auto& e : fieldsOf(c_->Create(bad))) paths.push_back(e.Field);
    // All faults come back from a single call, and those in a gift row carry its index in the
    // path.
    EXPECT_EQ(paths, (std::vector<std::string>{"memberId", "rechargeAmt", "payChannel", "employeeIds",
                                               "giftItems[0].itemId", "giftItems[0].times",
                                               "giftItems[0].expireDate"}));
    EXPECT_EQ(Recharges(), 0);

    service::RechargeListQuery list;
    // One past the limit of 100. Page is left at 0 and still not reported, because List fills in
    // page 1 before it validates.
    list.PageSize = 101;
    list.Status = model::RechargeStatus("void");
    EXPECT_EQ(fieldsOf(c_->List(list)), (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"},
                                                                 {"status", "状态必须是[normal canceled]中的一个"}}));
    // 256 characters are one more than the remark may have.
    EXPECT_EQ(FieldErrors(c_->Cancel({0, std::string(256, 'x')})),
              (std::vector<FieldError>{{"id", "充值记录为必填字段"}, {"remark", "撤销原因长度不能超过255个字符"}}));
}

TEST_P(RechargeControllerTest, ACommissionDraftNeedsAManagerNamingStaffDoesNot) {
    Cashier();
    RechargeCreateRequest r = Custom(10000);
    // Create validates before it asks for a manager, so this draft has to pass the rules for
    // ErrManagerOnly to be the answer.
    r.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0, model::CommissionMode("ratio"),
                                          1000, 0, {}};
    auto refused = c_->Create(r);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrManagerOnly));
    EXPECT_EQ(Recharges(), 0);

    model::Employee e;
    e.Name = "阿梅";
    e.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
    // The insert gives `e` its ID, which the request names below.
    ASSERT_TRUE(model::Insert(*db_, e, base::SystemClock().Now()));
    // The cashier stays logged in and only the draft is removed, which shows that the draft alone
    // caused the refusal.
    r.Commission.reset();
    r.EmployeeIDs = {e.ID};
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(Recharges(), 1);
}

TEST_P(RechargeControllerTest, ACreatedRechargeIsCopiedBehindTheWechatIdAndEmitsNothing) {
    config_.cfg->Set(infra::config::keys::TemplateRecharge, "{会员} +{充值金额} 余额 {充值后余额} by {操作员}");
    // 200.00 paid and 20.00 as a gift, in hundredths.
    RechargeCreateRequest r = Custom(20000, 2000);
    r.Remark = "  生日充值 ";
    r.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_NE(done->ID, 0u);
    EXPECT_TRUE(done->GiftItems.empty());
    // The text shows the paid 200.00 without the gift, while the balance includes it: 50.00
    // before, plus 200.00, plus 20.00, makes 270.00.
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_wang", "小王 +200.00 余额 270.00 by 管理员"}));
    EXPECT_TRUE(s_.Emitted(std::string(kRechargeSaved)).empty()) << "the recharge window tells the others itself";

    auto stored = c_->Get(done->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(stored->Remark, "生日充值");
    // 5000 + 20000 + 2000, the same sum as in the message.
    EXPECT_EQ(stored->PostBalance, 27000);
    EXPECT_EQ(stored->Admin.Username, "admin");
}

TEST_P(RechargeControllerTest, ListPagesTenNewestFirstAndTrimsTheKeyword) {
    std::vector<uint64_t> ids;
    // Each one is an hour older than the one before, so ids[0] is the newest and has to lead the
    // list.
    for (int i = 0; i < 12; ++i) ids.push_back(AddRecharge(RechargeSpec().At(clock_.Now() - std::chrono::hours(i))));
    // At 48 hours this is older than the other twelve, the oldest of which is 11 hours back, so it
    // falls off the first page.
    const uint64_t other = testing::InsertRecharge(
        *db_, RechargeSpec().Member(testing::InsertMember(*db_, "13900002222", 0, "老李")).At(clock_.Now() - 48h));

    auto first = c_->List({});
    ASSERT_TRUE(first) << first.error().Text();
    // The total counts all 12 + 1 matches, not the ten on the page.
    EXPECT_EQ(first->Total, 13);
    ASSERT_EQ(first->List.size(), 10u);
    EXPECT_EQ(first->List[0].ID, ids[0]);
    EXPECT_EQ(first->List[0].Member.Nickname, "小王");
    EXPECT_FALSE(first->List[0].GiftItems.has_value()) << "the list carries no grants";

    service::RechargeListQuery byName;
    // With its blanks left in, the keyword would not match the nickname "老李".
    byName.Keyword = "  老李 ";
    auto found = c_->List(byName);
    ASSERT_TRUE(found) << found.error().Text();
    ASSERT_EQ(found->List.size(), 1u);
    EXPECT_EQ(found->List[0].ID, other);
}

TL_INSTANTIATE_FOR_ENGINES(RechargeControllerTest);

// The row menu on a recharge list: a row's id opens that window's cancel dialog;
// anything else is logged and goes no further.
TEST(RechargeRowMenuTest, AnIdGoesToTheClickedWindowAnythingElseIsLogged) {
    namespace shell = platform::shell;
    auto sink = std::make_shared<infra::logger::MemorySink>();
    // The listener may run on another thread than the test, so `heard` is only touched under this
    // lock.
    std::mutex mu;
    std::vector<shell::Event> heard;
    shell::testing::RunningApp run({}, {}, [&](shell::App& app) {
        ASSERT_TRUE(RegisterRechargeRowContextMenu(app, std::make_shared<infra::logger::Logger>(sink)));
        app.On(std::string(kRechargeRowCancel), [&](const shell::Event& e) {
            std::lock_guard lock(mu);
            heard.push_back(e);
        });
    });
    ASSERT_TRUE(run.WaitStarted());
    auto menu = run.app().ContextMenu("recharge-row-menu");
    ASSERT_TRUE(menu);
    auto item = menu->FindText("撤销充值");
    ASSERT_TRUE(item);

    // In turn: no digits, zero, nothing at all, a trailing letter, a negative number, and twenty
    // nines, which exceed the largest 64-bit value of 18446744073709551615.
    for (const char* data : {"abc", "0", "", "12x", "-3", "99999999999999999999"}) {
        item->Activate({"recharges", {{"contextMenuData", data}}});
    }
    auto errors = testing::Errors(*sink);
    // One error for each of the six, in click order, so the first belongs to "abc".
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0]["msg"], "recharge row context menu: invalid data");
    EXPECT_EQ(errors[0]["data"], "abc");

    item->Activate({"recharges", {{"contextMenuData", "42"}}});
    // The event may arrive after Activate has returned, so the test waits for it instead of
    // looking at once.
    ASSERT_TRUE(shell::testing::WaitFor([&] {
        std::lock_guard lock(mu);
        return !heard.empty();
    }));
    std::lock_guard lock(mu);
    // Only the 42: the refused clicks came first and sent nothing.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].data, 42);
    EXPECT_EQ(heard[0].sender, "recharges") << "only the clicked window opens its dialog";
}

}  // namespace
}  // namespace tellam::controller
