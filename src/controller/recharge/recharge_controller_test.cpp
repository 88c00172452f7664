#include "controller/recharge/recharge_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "base/clock.h"
#include "infra/config/keys.h"
#include "model/dates.h"
#include "model/employee.h"
#include "model/recharge.h"
#include "model/record_store.h"
#include "platform/shell/headless/fake_clipboard.h"
#include "platform/shell/testdata/test_support.h"
#include "repository/catalogue/consume_item_repository.h"
#include "repository/gift/gift_grant_repository.h"
#include "repository/member/member_repository.h"
#include "repository/recharge/recharge_pack_repository.h"
#include "repository/staff/employee_repository.h"
#include "service/pointrule/recharge_at_par_strategy.h"
#include "testing/controller_stack.h"
#include "testing/field_errors.h"
#include "testing/gift_rows.h"
#include "testing/log_records.h"
#include "testing/member_rows.h"
#include "testing/recharge_list_rows.h"
#include "testing/temp_config.h"
#include "testing/window_fakes.h"

namespace tellam::controller {
namespace {

using namespace std::chrono_literals;
using base::FieldError;
using platform::shell::headless::FakeClipboard;
using service::RechargeCreateRequest;
using testing::FieldErrors;
using testing::RechargeSpec;

template <class T>
Status Outcome(const Result<T>& r) {
    if (r) return Ok();
    return Fail(r.error());
}

// A recharge counter over a fresh database at 2026-03-10 15:00, logged in as
// account 1, with member 小王 (WeChat "wx_wang") holding 50.00.
class RechargeControllerTest : public ::testing::TestWithParam<testing::Engine> {
protected:
    void SetUp() override {
        if (!s_.Open(GetParam())) {
            if (!s_.tdb.skipReason.empty()) GTEST_SKIP() << s_.tdb.skipReason;
            FAIL();
        }
        db_ = s_.tdb.db;
        clock_.Set(model::LocalMidnight(2026, 3, 10) + 15h);
        auto items = repository::NewConsumeItemRepository(db_, clock_);
        auto registry = service::pointrule::NewRegistry({service::pointrule::NewRechargeAtParStrategy()});
        ASSERT_TRUE(registry) << registry.error().Text();
        service::RechargeService::Deps d;
        d.recharges = repository::NewRechargeRepository(db_, clock_);
        d.members = repository::NewMemberRepository(db_, clock_);
        d.packs = repository::NewRechargePackRepository(db_, clock_);
        d.employees = repository::NewEmployeeRepository(db_, base::SystemClock());
        d.points = *registry;
        d.gifts = service::NewGiftGrantService(repository::NewGiftGrantRepository(db_, clock_), items, config_.cfg,
                                               clock_);
        d.config = config_.cfg;
        recharges_ = service::NewRechargeService(std::move(d), clock_);
        message_ = std::make_shared<service::CheckoutMessage>(config_.cfg, s_.log, nullptr, service::TimesCardSource{}, clock_,
                                                     [this] { return &clipboard_; }, 1ms);
        RechargeFollowUps follow;
        follow.message = message_;
        c_ = NewRecharge(recharges_, s_.guard, s_.validator, s_.events, windows_, follow, s_.log);
        member_ = testing::InsertMember(*db_, "13800001111", 0, "小王");
        ASSERT_TRUE(db_->Exec("UPDATE `members` SET `balance` = 5000, `wechat_id` = 'wx_wang' WHERE `id` = ?",
                              {member_}));
        s_.LogIn(1);
    }

    uint64_t AddRecharge(RechargeSpec spec) { return testing::InsertRecharge(*db_, spec.Member(member_)); }
    std::vector<std::string> Copied() const {
        std::vector<std::string> out;
        for (const auto& e : clipboard_.Entries()) out.push_back(e.text);
        return out;
    }
    int64_t Recharges() const { return model::Count<model::Recharge>(*db_).value_or(-1); }
    void Cashier() { s_.LogIn(s_.AddAccount("cashier1", "cashier")); }
    RechargeCreateRequest Custom(int64_t amount, int64_t gift = 0) const {
        RechargeCreateRequest r;
        r.MemberID = member_;
        r.RechargeAmt = amount;
        r.GiftAmt = gift;
        return r;
    }

    testing::ControllerStack s_;
    std::shared_ptr<platform::sql::DB> db_;
    base::FakeClock clock_;
    testing::TempConfig config_;
    FakeClipboard clipboard_;
    std::shared_ptr<testing::FakeWindows> windows_ = std::make_shared<testing::FakeWindows>();
    std::shared_ptr<service::RechargeService> recharges_;
    std::shared_ptr<service::CheckoutMessage> message_;
    std::shared_ptr<RechargeController> c_;
    uint64_t member_ = 0;
};

TEST_P(RechargeControllerTest, EveryMethodRefusesWithoutALogin) {
    const uint64_t id = AddRecharge(RechargeSpec());
    ASSERT_TRUE(s_.session->Clear());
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
    EXPECT_EQ(Recharges(), 1);
    EXPECT_TRUE(windows_->requests.empty());
    EXPECT_TRUE(clipboard_.Entries().empty());
}

TEST_P(RechargeControllerTest, RequestsAreCheckedWithTheirLabels) {
    auto fieldsOf = [](const auto& r) { return FieldErrors(Outcome(r)); };

    // Amounts are bounded, so no balance can overflow whatever a page sends.
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10'000'001))),
              (std::vector<FieldError>{{"rechargeAmt", "充值金额必须小于或等于10,000,000"}}));
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10000, -1))), (std::vector<FieldError>{{"giftAmt", "赠送金额最小只能为0"}}));
    EXPECT_EQ(fieldsOf(c_->Create(Custom(10000, 10'000'001))),
              (std::vector<FieldError>{{"giftAmt", "赠送金额必须小于或等于10,000,000"}}));

    RechargeCreateRequest bad = Custom(-5);
    bad.MemberID = 0;
    bad.PayChannel = model::PayChannel("paypal");
    bad.EmployeeIDs = {3, 3};
    bad.GiftItems = {{0, 1000, "2026-13-01"}};
    std::vector<std::string> paths;
    for (const auto& e : fieldsOf(c_->Create(bad))) paths.push_back(e.Field);
    EXPECT_EQ(paths, (std::vector<std::string>{"memberId", "rechargeAmt", "payChannel", "employeeIds",
                                               "giftItems[0].itemId", "giftItems[0].times",
                                               "giftItems[0].expireDate"}));
    EXPECT_EQ(Recharges(), 0);

    service::RechargeListQuery list;
    list.PageSize = 101;
    list.Status = model::RechargeStatus("void");
    EXPECT_EQ(fieldsOf(c_->List(list)), (std::vector<FieldError>{{"pageSize", "每页条数必须小于或等于100"},
                                                                 {"status", "状态必须是[normal canceled]中的一个"}}));
    EXPECT_EQ(FieldErrors(c_->Cancel({0, std::string(256, 'x')})),
              (std::vector<FieldError>{{"id", "充值记录为必填字段"}, {"remark", "撤销原因长度不能超过255个字符"}}));
}

TEST_P(RechargeControllerTest, ACommissionDraftNeedsAManagerNamingStaffDoesNot) {
    Cashier();
    RechargeCreateRequest r = Custom(10000);
    r.Commission = service::PrepaidCommissionInput{model::CommissionPerformanceMode("actual"), 0, model::CommissionMode("ratio"),
                                          1000, 0, {}};
    auto refused = c_->Create(r);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrManagerOnly));
    EXPECT_EQ(Recharges(), 0);

    model::Employee e;
    e.Name = "阿梅";
    e.Status = model::EmployeeStatus(model::EmployeeStatus::kActive);
    ASSERT_TRUE(model::Insert(*db_, e, base::SystemClock().Now()));
    r.Commission.reset();
    r.EmployeeIDs = {e.ID};
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_EQ(Recharges(), 1);
}

TEST_P(RechargeControllerTest, ACreatedRechargeIsCopiedBehindTheWechatIdAndEmitsNothing) {
    config_.cfg->Set(infra::config::keys::TemplateRecharge, "{会员} +{充值金额} 余额 {充值后余额} by {操作员}");
    RechargeCreateRequest r = Custom(20000, 2000);
    r.Remark = "  生日充值 ";
    r.PayChannel = model::PayChannel(model::PayChannel::kWechat);
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();
    EXPECT_NE(done->ID, 0u);
    EXPECT_TRUE(done->GiftItems.empty());
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_wang", "小王 +200.00 余额 270.00 by 管理员"}));
    EXPECT_TRUE(s_.Emitted(std::string(kRechargeSaved)).empty()) << "the recharge window tells the others itself";

    auto stored = c_->Get(done->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(stored->Remark, "生日充值");
    EXPECT_EQ(stored->PostBalance, 27000);
    EXPECT_EQ(stored->Admin.Username, "admin");
}

TEST_P(RechargeControllerTest, ListPagesTenNewestFirstAndTrimsTheKeyword) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(AddRecharge(RechargeSpec().At(clock_.Now() - std::chrono::hours(i))));
    const uint64_t other = testing::InsertRecharge(
        *db_, RechargeSpec().Member(testing::InsertMember(*db_, "13900002222", 0, "老李")).At(clock_.Now() - 48h));

    auto first = c_->List({});
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->Total, 13);
    ASSERT_EQ(first->List.size(), 10u);
    EXPECT_EQ(first->List[0].ID, ids[0]);
    EXPECT_EQ(first->List[0].Member.Nickname, "小王");
    EXPECT_FALSE(first->List[0].GiftItems.has_value()) << "the list carries no grants";

    service::RechargeListQuery byName;
    byName.Keyword = "  老李 ";
    auto found = c_->List(byName);
    ASSERT_TRUE(found) << found.error().Text();
    ASSERT_EQ(found->List.size(), 1u);
    EXPECT_EQ(found->List[0].ID, other);
}

TEST_P(RechargeControllerTest, GetShowsTheRechargeItsGrantsAndAGoneMemberAsEmpty) {
    const uint64_t wash = testing::InsertItem(*db_, "洗车", 3000, 2500);
    const uint64_t id = AddRecharge(RechargeSpec().Channel("").Amounts(10000, 1000));
    testing::InsertGrant(*db_, member_, wash, 3, std::nullopt, clock_.Now() - 1h, id);

    auto off = c_->Get(id);
    ASSERT_TRUE(off) << off.error().Text();
    EXPECT_EQ(off->PayChannel, "cash") << "a recharge stored without a channel was paid in cash";
    ASSERT_TRUE(off->GiftItems.has_value());
    EXPECT_TRUE(off->GiftItems->empty()) << "gifts switched off: an empty list";
    EXPECT_FALSE(off->Pack.has_value());
    EXPECT_FALSE(off->CancelAdmin.has_value());

    config_.cfg->Set(infra::config::keys::PosGiftItemEnabled, true);
    auto on = c_->Get(id);
    ASSERT_TRUE(on) << on.error().Text();
    ASSERT_EQ(on->GiftItems->size(), 1u);
    EXPECT_EQ((*on->GiftItems)[0].ItemName, "赠送项目");
    EXPECT_EQ((*on->GiftItems)[0].RemainingTimes, 3);

    testing::DeleteMember(*db_, member_);
    auto gone = c_->Get(id);
    ASSERT_TRUE(gone) << gone.error().Text();
    EXPECT_EQ(gone->MemberID, member_);
    EXPECT_EQ(gone->Member.ID, 0u);
    EXPECT_EQ(gone->Member.Nickname, "");

    EXPECT_EQ(c_->Get(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->Get(9999).error().Text(), "充值记录不存在");
}

TEST_P(RechargeControllerTest, CopyMessageOfANormalRechargeOnly) {
    const uint64_t normal = AddRecharge(RechargeSpec().Amounts(30000, 0));
    const uint64_t canceled = AddRecharge(RechargeSpec().Status("canceled"));

    auto text = c_->CopyMessage(normal);
    ASSERT_TRUE(text) << text.error().Text();
    EXPECT_EQ(*text, "会员小王 充值 300.00 元 余额 300.00 元");
    EXPECT_EQ(Copied(), (std::vector<std::string>{"wx_wang", *text}));

    EXPECT_TRUE(c_->CopyMessage(canceled).error().Is(ErrCanceledRechargeNoCopy));
    EXPECT_EQ(c_->CopyMessage(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->CopyMessage(9999).error().Text(), "充值记录不存在");

    // Without a WeChat ID the message is the only write; it fails.
    ASSERT_TRUE(db_->Exec("UPDATE `members` SET `wechat_id` = '' WHERE `id` = ?", {member_}));
    clipboard_.FailNext(Error::New("剪贴板被占用"));
    EXPECT_TRUE(c_->CopyMessage(normal).error().Is(service::ErrClipboardWriteFailed));
}

TEST_P(RechargeControllerTest, CancelTellsEveryWindowAndASecondOneIsRefused) {
    RechargeCreateRequest r = Custom(10000, 1000);
    auto done = c_->Create(r);
    ASSERT_TRUE(done) << done.error().Text();

    ASSERT_TRUE(c_->Cancel({done->ID, "  顾客反悔 "}));
    auto stored = c_->Get(done->ID);
    ASSERT_TRUE(stored) << stored.error().Text();
    EXPECT_EQ(stored->Status, "canceled");
    EXPECT_EQ(stored->CancelRemark, "顾客反悔");
    ASSERT_TRUE(stored->CancelAdmin.has_value());
    EXPECT_EQ(stored->CancelAdmin->Username, "admin");
    auto saved = s_.Emitted(std::string(kRechargeSaved));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].data, true);

    Status again = c_->Cancel({done->ID, ""});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "该笔充值已撤销");
    EXPECT_EQ(s_.Emitted(std::string(kRechargeSaved)).size(), 1u);
}

TEST_P(RechargeControllerTest, TheRechargeWindowIsOneWindowThatSwitchesMembers) {
    ASSERT_TRUE(c_->OpenRechargeWindow(0));
    ASSERT_TRUE(c_->ShowRechargeWindow(7, Present::Yes));
    ASSERT_EQ(windows_->requests.size(), 2u);
    WindowRequest plain = RechargeWindow(0, Present::No);
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple(std::string("recharge"), std::string("/recharge"), std::string("会员充值"), 1080, 700, 1080,
                         700, std::string("recharge"), std::string("recharge-member-switch"), uint64_t{0},
                         std::string(), false));
    EXPECT_EQ(testing::Fields(windows_->requests[1]),
              std::tuple(std::string("recharge"), std::string("/recharge?memberId=7"), std::string("会员充值"), 1080,
                         700, 1080, 700, std::string("recharge"), std::string("recharge-member-switch"), uint64_t{7},
                         std::string(), true));
    EXPECT_EQ(testing::Fields(plain), testing::Fields(windows_->requests[0]));

    windows_->ready = false;
    EXPECT_TRUE(c_->OpenRechargeWindow(3).error().Is(ErrAppNotReady));
}

TEST_P(RechargeControllerTest, EachRechargeHasItsOwnDetailWindow) {
    const uint64_t id = AddRecharge(RechargeSpec());
    ASSERT_TRUE(c_->OpenDetailWindow(id));
    ASSERT_EQ(windows_->requests.size(), 1u);
    const std::string n = std::to_string(id);
    EXPECT_EQ(testing::Fields(windows_->requests[0]),
              std::tuple("recharge-detail-" + n, "/recharge-detail/" + n, "充值详情 · #" + n, 760, 680, 640, 600,
                         std::string("recharge-detail"), std::string(), uint64_t{0}, std::string(), false));

    EXPECT_EQ(c_->OpenDetailWindow(0).error().Text(), "充值记录ID不能为空");
    EXPECT_EQ(c_->OpenDetailWindow(9999).error().Text(), "充值记录不存在");
    windows_->ready = false;
    EXPECT_TRUE(c_->OpenDetailWindow(id).error().Is(ErrAppNotReady));
    EXPECT_EQ(windows_->requests.size(), 1u);
}

TL_INSTANTIATE_FOR_ENGINES(RechargeControllerTest);

// The row menu on a recharge list: a row's id opens that window's cancel dialog;
// anything else is logged and goes no further.
TEST(RechargeRowMenuTest, AnIdGoesToTheClickedWindowAnythingElseIsLogged) {
    namespace shell = platform::shell;
    auto sink = std::make_shared<infra::logger::MemorySink>();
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

    for (const char* data : {"abc", "0", "", "12x", "-3", "99999999999999999999"}) {
        item->Activate({"recharges", {{"contextMenuData", data}}});
    }
    auto errors = testing::Errors(*sink);
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_EQ(errors[0]["msg"], "recharge row context menu: invalid data");
    EXPECT_EQ(errors[0]["data"], "abc");

    item->Activate({"recharges", {{"contextMenuData", "42"}}});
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
